// Argument lists turned into a Windows command line that CommandLineToArgvW (and the C run
// time of the child) splits back into the same arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace solvaren::os::windows {

// Appends `argument`, enclosed in double quotes when it is empty or holds a space or a tab;
// a double quote inside is escaped, and the backslashes before it (or before the closing
// quote) are doubled.
void append_argument(std::wstring& command_line, std::wstring_view argument);

// The program name in double quotes, then each argument after a space.
std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& args);

}  // namespace solvaren::os::windows
