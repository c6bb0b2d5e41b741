// The command line we build splits back into the same arguments by CommandLineToArgvW.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/os/windows/command_line.h"

namespace solvaren::os::windows {
namespace {

// CommandLineToArgvW returns one allocated block, freed with LocalFree after the strings are
// copied out.
std::vector<std::wstring> split_by_system(const std::wstring& command_line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> split;
  for (int i = 0; i < count; ++i) split.emplace_back(argv[i]);
  LocalFree(argv);
  return split;
}

struct QuotingCase {
  std::vector<std::wstring> args;
  // Starts with the space that follows the program name, or is empty when there are no arguments.
  std::wstring expected;  // the command line after the program name
};

class CommandLineQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(CommandLineQuoting, BuildsTheExpectedLineThatSplitsBackIntoTheArguments) {
  const auto& param = GetParam();
  const std::wstring line = build_command_line(L"C:\\Program Files\\tool.exe", param.args);
  EXPECT_EQ(line, L"\"C:\\Program Files\\tool.exe\"" + param.expected);

  std::vector<std::wstring> expected = {L"C:\\Program Files\\tool.exe"};
  expected.insert(expected.end(), param.args.begin(), param.args.end());
  // Splitting the line with the system's own parser must give the program path and then each
  // argument unchanged.
  EXPECT_EQ(split_by_system(line), expected);
}

// Backslashes are doubled only before a quote or the closing quote. "C:\my dir\" ends in two
// backslashes before the quote, while "C:\dir\" needs no quotes and stays as is. In a\\"b the two
// backslashes become four, plus one escaping the quote, giving five. An empty argument becomes "",
// and a lone quote becomes \" without quotes around it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineQuoting,
    ::testing::Values(QuotingCase{{}, L""},
                      QuotingCase{{L"/c", L"netstat -ano | findstr 127.0.0.1:3456"},
                                  L" /c \"netstat -ano | findstr 127.0.0.1:3456\""},
                      QuotingCase{{L""}, L" \"\""}, QuotingCase{{L"", L"", L"x"}, L" \"\" \"\" x"},
                      QuotingCase{{L"a b", L"tab\there"}, L" \"a b\" \"tab\there\""},
                      QuotingCase{{L"say \"hi\""}, L" \"say \\\"hi\\\"\""},
                      QuotingCase{{L"\"", L"a\"b"}, L" \\\" a\\\"b"},
                      QuotingCase{{L"C:\\dir\\", L"C:\\my dir\\"},
                                  L" C:\\dir\\ \"C:\\my dir\\\\\""},
                      QuotingCase{{L"a\\\\\"b", L"x y\\\\"}, L" a\\\\\\\\\\\"b \"x y\\\\\\\\\""},
                      QuotingCase{{L"\\\\server\\share", L"\\"}, L" \\\\server\\share \\"},
                      QuotingCase{{L"/F", L"/PID", L"123"}, L" /F /PID 123"},
                      QuotingCase{{L"caf\u00e9 \u65e5\u672c"}, L" \"caf\u00e9 \u65e5\u672c\""}));

// "cmd" contains no space but is still put in quotes.
TEST(CommandLine, ProgramNameIsAlwaysQuotedAndTakenLiterally) {
  const std::wstring line =
      build_command_line(L"cmd", {L"/c", L"netstat -ano | findstr 127.0.0.1:3456"});
  EXPECT_EQ(line, L"\"cmd\" /c \"netstat -ano | findstr 127.0.0.1:3456\"");
  EXPECT_EQ(split_by_system(line),
            (std::vector<std::wstring>{L"cmd", L"/c", L"netstat -ano | findstr 127.0.0.1:3456"}));
}

}  // namespace
}  // namespace solvaren::os::windows
