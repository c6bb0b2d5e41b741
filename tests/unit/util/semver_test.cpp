/*
 * Checks oriel::Version. parse splits text into major, minor and patch numbers plus dot-separated
 * pre-release and build identifiers, and to_string rebuilds the same text. Comparisons follow
 * semantic-version precedence, with build metadata left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oriel/semver.h"

namespace {

TEST(Version, ParsesTheParts) {
  auto version = oriel::Version::parse("2.0.5");
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(version->major, 2u);
  EXPECT_EQ(version->minor, 0u);
  EXPECT_EQ(version->patch, 5u);
  EXPECT_TRUE(version->pre.empty());
  EXPECT_TRUE(version->build.empty());

  // Identifiers are split on dots and kept as text. "007" is allowed because build identifiers may
  // have leading zeros.
  auto full = oriel::Version::parse("1.22.333-alpha.1.x-y+build.007.sha-5");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->pre, (std::vector<std::string>{"alpha", "1", "x-y"}));
  EXPECT_EQ(full->build, (std::vector<std::string>{"build", "007", "sha-5"}));
}

TEST(Version, ToStringGivesBackTheText) {
  for (const char* text : {"0.0.0", "2.0.5", "1.0.0-rc.1", "1.0.0+20130313144700",
                           "1.0.0-beta+exp.sha.5114f85", "18446744073709551615.0.1"}) {
    auto version = oriel::Version::parse(text);
    ASSERT_TRUE(version) << text << ": " << version.error();
    EXPECT_EQ(version->to_string(), text);
  }
}

TEST(Version, RejectsMalformedText) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-",
                           "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3+a..b", "1.2.3-a_b", "v1.2.3",
                           " 1.2.3", "1.2.3 ", "1.-2.3", "18446744073709551616.0.0", "1.2.x"}) {
    EXPECT_FALSE(oriel::Version::parse(text)) << text;
  }
}

TEST(Version, AcceptsLeadingZerosOnlyWhereAllowed) {
  EXPECT_TRUE(oriel::Version::parse("1.2.3-0a"));    // alphanumeric identifier
  EXPECT_TRUE(oriel::Version::parse("1.2.3+001"));   // build metadata
  EXPECT_TRUE(oriel::Version::parse("1.2.3-0"));     // a single zero
  EXPECT_TRUE(oriel::Version::parse("1.2.3--a--"));  // hyphens are identifier characters
}

// Only for texts known to parse, since value() is taken without a check.
oriel::Version v(const char* text) {
  return oriel::Version::parse(text).value();
}

TEST(Version, PrecedenceFollowsTheOrderingRules) {
  // Each is lower than the next.
  const char* ascending[] = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
      "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0-0",
      "2.0.0",        "2.0.5",         "10.0.0",
  };
  // Each adjacent pair is compared both ways. Numeric identifiers compare as numbers (beta.2 <
  // beta.11), numeric ones sort before alphanumeric ones (alpha.1 < alpha.beta), and more
  // identifiers rank higher when the shared ones are equal. Any pre-release is below its release
  // (2.0.0-0 < 2.0.0).
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(v(ascending[i + 1]), v(ascending[i]));
  }
}

TEST(Version, BuildMetadataDoesNotTakePartInPrecedence) {
  // The build part is ignored, but a pre-release still makes versions unequal.
  EXPECT_EQ(v("1.0.0+a"), v("1.0.0+b"));
  EXPECT_EQ(v("1.0.0-rc.1+x"), v("1.0.0-rc.1"));
  EXPECT_NE(v("1.0.0-rc.1"), v("1.0.0"));
}

}  // namespace
