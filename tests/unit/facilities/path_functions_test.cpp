/*
 * Table-driven checks of the path helpers, each comparing a result with the exact expected string.
 * Failing rows stream their input into the failure message, so the broken case is named.
 */
#include "commands/path_functions.h"

#include <gtest/gtest.h>

namespace oriel::paths {
namespace {

// One row of a table test, an input and the exact string expected for it.
struct Case {
  std::string input;
  std::string expected;
};

TEST(PathFunctions, Normalize) {
  // Empty input becomes ".", and a trailing slash survives. ".." above the root is dropped for
  // absolute paths but kept for relative ones: "a/../.." cancels "a/.." and keeps one "..".
  const Case cases[] = {
      {"", "."},
      {".", "."},
      {"./", "./"},
      {"a/b/../c", "a/c"},
      {"/a//b/./c/", "/a/b/c/"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../../a", "../../a"},
      {"a/..", "."},
      {"a/../", "./"},
      {"//", "/"},
      {"/a/b/c/../../d", "/a/d"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize(c.input), c.expected) << c.input;
}

TEST(PathFunctions, Dirname) {
  // Trailing and doubled slashes are ignored before the last part is cut, so "/a/b/" gives "/a"
  // and "a//b" gives "a". A bare name or empty input gives ".".
  const Case cases[] = {{"/a/b", "/a"}, {"/a/b/", "/a"}, {"a", "."},   {"/", "/"},
                        {"", "."},      {"/a", "/"},     {"a/b", "a"}, {"a//b", "a"}};
  for (const Case& c : cases) EXPECT_EQ(dirname(c.input), c.expected) << c.input;
}

TEST(PathFunctions, Basename) {
  const Case cases[] = {{"/a/b.txt", "b.txt"}, {"/a/b/", "b"}, {"b", "b"}, {"/", ""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(basename(c.input), c.expected) << c.input;
  // The suffix is removed only when it matches the end and something would remain, so "/a/.txt"
  // keeps ".txt".
  EXPECT_EQ(basename("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(basename("/a/b.txt", ".md"), "b.txt");
  EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");
}

TEST(PathFunctions, Extname) {
  // A leading dot marks a hidden name, not an extension. Only the last part counts, so "/a.d/b"
  // has none.
  const Case cases[] = {{"index.html", ".html"}, {"a.b.c", ".c"}, {"index.", "."},
                        {".bashrc", ""},         {"..", ""},      {"a/b", ""},
                        {"/a.d/b", ""},          {"", ""},        {"x/.a.b", ".b"}};
  for (const Case& c : cases) EXPECT_EQ(extname(c.input), c.expected) << c.input;
}

TEST(PathFunctions, JoinAndResolve) {
  // join keeps a later absolute part as an ordinary segment. resolve restarts at the rightmost
  // absolute part, drops a trailing slash, uses the base when given nothing, and clamps ".." at
  // the root.
  EXPECT_EQ(join({"/a", "b", "../c"}), "/a/c");
  EXPECT_EQ(join({"a", "", "b/"}), "a/b/");
  EXPECT_EQ(join({"a", "/b"}), "a/b");
  EXPECT_EQ(join({}), ".");
  EXPECT_EQ(resolve({"a", "b"}, "/home/u"), "/home/u/a/b");
  EXPECT_EQ(resolve({"/x", "y", "/z", "w/"}, "/home/u"), "/z/w");
  EXPECT_EQ(resolve({}, "/home/u"), "/home/u");
  EXPECT_EQ(resolve({"../../../.."}, "/home/u"), "/");
}

TEST(PathFunctions, IsAbsolute) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("/a"));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute(""));
  // A tilde is not expanded, so "~/a" is relative.
  EXPECT_FALSE(is_absolute("~/a"));
}

}  // namespace
}  // namespace oriel::paths
