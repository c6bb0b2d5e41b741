#include "lib/os/windows/command_line.h"

namespace solvaren::os::windows {

void append_argument(std::wstring& command_line, std::wstring_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(L" \t") != std::wstring_view::npos;
  if (quoted) command_line.push_back(L'"');
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      // Backslashes count as escapes only before a double quote: double them there, and add
      // one more to escape the quote itself.
      if (c == L'"') command_line.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    command_line.push_back(c);
  }
  if (quoted) {
    command_line.append(backslashes, L'\\');
    command_line.push_back(L'"');
  }
}

std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
  // The first word is split without escapes: everything up to the next double quote.
  std::wstring line = L"\"";
  line.append(program);
  line.push_back(L'"');
  for (const auto& arg : args) {
    line.push_back(L' ');
    append_argument(line, arg);
  }
  return line;
}

}  // namespace solvaren::os::windows
