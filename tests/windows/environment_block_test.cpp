// The child's environment: ours plus the server's variables, replacing same-named ones
// without regard to case, sorted as Windows keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/os/windows/environment_block.h"

namespace solvaren::os::windows {
namespace {

// Splits a Windows environment block into its entries: each entry ends at a NUL, and the loop
// stops at the empty entry that the second NUL of the closing pair forms. For example,
// L"a=1\0b=2\0\0" gives "a=1" and "b=2", and the loop stops at index 8.
std::vector<std::wstring> entries_of(const std::wstring& block) {
  std::vector<std::wstring> entries;
  size_t start = 0;
  while (start < block.size() && block[start] != L'\0') {
    const size_t end = block.find(L'\0', start);
    entries.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

TEST(EnvironmentBlock, AddsReplacesWithoutRegardToCaseAndSorts) {
  // The server's PORT and HOSTNAME replace the inherited "port=80" and "Hostname=old" even though
  // the case differs. The names keep the server's spelling, and "=C:" is kept as it is.
  const auto child = make_child_environment({L"=C:=C:\\work", L"port=80", L"Path=C:\\bin;D:\\tools",
                                             L"zeta=1", L"Hostname=old", L"apple=2"},
                                            {{L"PORT", L"3456"},
                                             {L"HOSTNAME", L"127.0.0.1"},
                                             {L"NEXTAUTH_URL", L"http://localhost:3456"}});
  // The order ignores case: apple, HOSTNAME, NEXTAUTH_URL, Path, PORT, zeta. The drive entry comes
  // first because '=' sorts before any letter.
  EXPECT_EQ(entries_of(child.block),
            (std::vector<std::wstring>{L"=C:=C:\\work", L"apple=2", L"HOSTNAME=127.0.0.1",
                                       L"NEXTAUTH_URL=http://localhost:3456",
                                       L"Path=C:\\bin;D:\\tools", L"PORT=3456", L"zeta=1"}));
  ASSERT_GE(child.block.size(), 2u);
  // The block ends with the last entry's NUL followed by the NUL of the empty entry that closes
  // it.
  EXPECT_EQ(child.block.substr(child.block.size() - 2), std::wstring(2, L'\0'));
  // The server adds no path, so the child's path is the inherited Path value.
  EXPECT_EQ(child.path, L"C:\\bin;D:\\tools");
}

TEST(EnvironmentBlock, AnAddedPathIsTheChildsPath) {
  const auto child = make_child_environment({L"PATH=C:\\old"}, {{L"path", L"C:\\new"}});
  // The added "path" replaces the inherited "PATH" outright and keeps its own lower-case name.
  EXPECT_EQ(entries_of(child.block), std::vector<std::wstring>{L"path=C:\\new"});
  EXPECT_EQ(child.path, L"C:\\new");
}

TEST(EnvironmentBlock, EmptyEnvironmentStillEndsWithTwoNuls) {
  const auto child = make_child_environment({}, {});
  // With no entries at all, the block is only the closing NUL pair, and no path is reported.
  EXPECT_EQ(child.block, std::wstring(2, L'\0'));
  EXPECT_FALSE(child.path.has_value());
}

}  // namespace
}  // namespace solvaren::os::windows
