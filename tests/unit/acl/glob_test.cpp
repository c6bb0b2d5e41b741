// Label globs.
#include <gtest/gtest.h>

#include "oriel/glob.h"

namespace oriel {
namespace {

// Each case gives a pattern, a label, and whether the whole label must match.
struct GlobCase {
  const char* pattern;
  const char* label;
  bool matches;
};

class GlobMatchTest : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatchTest, Matches) {
  auto glob = Glob::parse(GetParam().pattern);
  // Every pattern in the table must parse. If one does not, the parse error is printed.
  ASSERT_TRUE(glob) << glob.error();
  EXPECT_EQ(glob->matches(GetParam().label), GetParam().matches)
      << GetParam().pattern << " against " << GetParam().label;
}

// A few cases need reading. "*" matches the empty label. "?" stands for exactly one character. In
// "[]]", a leading "]" is a literal member of the class. "\\*" is the C++ spelling of a backslash
// before "*", which matches only a literal star. An empty pattern matches only an empty label.
INSTANTIATE_TEST_SUITE_P(
    Labels, GlobMatchTest,
    testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "Main", false},
                    GlobCase{"main", "main2", false}, GlobCase{"main", "mai", false},
                    GlobCase{"main", "", false}, GlobCase{"main", "xmain", false},
                    GlobCase{"*", "", true}, GlobCase{"*", "anything", true},
                    GlobCase{"main*", "main", true}, GlobCase{"main*", "main-2", true},
                    GlobCase{"*-view", "left-view", true}, GlobCase{"*-view", "left-views", false},
                    GlobCase{"a*b*c", "aXbYc", true}, GlobCase{"a*b*c", "aXcYb", false},
                    GlobCase{"win?", "win1", true}, GlobCase{"win?", "win", false},
                    GlobCase{"win?", "win12", false}, GlobCase{"win[0-9]", "win7", true},
                    GlobCase{"win[0-9]", "winx", false}, GlobCase{"win[!0-9]", "winx", true},
                    GlobCase{"win[!0-9]", "win7", false}, GlobCase{"[ab]x", "bx", true},
                    GlobCase{"[]]", "]", true}, GlobCase{"\\*", "*", true},
                    GlobCase{"\\*", "x", false}, GlobCase{"", "", true},
                    GlobCase{"", "main", false}));

TEST(GlobTest, RejectsMalformedPatterns) {
  // These cover an unclosed bracket, a trailing escape with nothing after it, and a range whose
  // ends are reversed.
  for (const char* pattern : {"[abc", "win[", "trailing\\", "[z-a]"}) {
    EXPECT_FALSE(Glob::parse(pattern)) << pattern;
  }
}

TEST(GlobTest, KeepsItsPatternText) {
  auto glob = Glob::parse("main");
  ASSERT_TRUE(glob);
  // pattern() returns the source text unchanged.
  EXPECT_EQ(glob->pattern(), "main");
}

}  // namespace
}  // namespace oriel
