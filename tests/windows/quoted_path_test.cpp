// The log's quoted form of Windows paths, which are UTF-16 underneath.
#include "lib/quoted_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace solvaren {
namespace {

// A path given as UTF-16 and the exact UTF-8 text quote_path must produce for it.
struct QuotedCase {
  std::wstring path;
  std::string quoted;
};

class QuotedWindowsPath : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedWindowsPath, IsWrittenInTheLogsQuotedForm) {
  EXPECT_EQ(quote_path(std::filesystem::path(GetParam().path)), GetParam().quoted);
}

// The cases cover plain separators, a non-ASCII letter kept as is, a tab, embedded quotes, a lone
// surrogate, a combining mark written as an escape, and a character beyond the basic plane kept
// literally.
INSTANTIATE_TEST_SUITE_P(
    Paths, QuotedWindowsPath,
    ::testing::Values(QuotedCase{L"C:\\Apps\\X", "\"C:\\\\Apps\\\\X\""},
                      QuotedCase{L"C:\\Apps\\\u00c4", "\"C:\\\\Apps\\\\\u00c4\""},
                      QuotedCase{L"C:\\a\tb", "\"C:\\\\a\\tb\""},
                      QuotedCase{L"C:\\say \"hi\"", "\"C:\\\\say \\\"hi\\\"\""},
                      QuotedCase{L"C:\\\xD800x", "\"C:\\\\\\u{d800}x\""},
                      QuotedCase{L"C:\\e\u0301", "\"C:\\\\e\\u{301}\""},
                      QuotedCase{L"C:\\\U0001F600", "\"C:\\\\\U0001F600\""}));

}  // namespace
}  // namespace solvaren
