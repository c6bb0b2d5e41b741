// URL patterns from constructor strings, and the adjusted form that grants use.
#include <gtest/gtest.h>

#include "oriel/url_pattern.h"

namespace oriel {
namespace {

struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

class UrlPatternMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatchTest, TestsAddresses) {
  auto pattern = UrlPattern::parse(GetParam().pattern);
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->test(std::string_view(GetParam().url)), GetParam().matches)
      << GetParam().pattern << " against " << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Standard, UrlPatternMatchTest,
    testing::Values(
        MatchCase{"http://localhost:3456/*", "http://localhost:3456/", true},
        MatchCase{"http://localhost:3456/*", "http://localhost:3456/a/b?c=d#e", true},
        MatchCase{"http://localhost:3456/*", "http://LOCALHOST:3456/x", true},
        MatchCase{"http://localhost:3456/*", "http://user:pw@localhost:3456/x", true},
        MatchCase{"http://localhost:3456/*", "https://localhost:3456/", false},
        MatchCase{"http://localhost:3456/*", "http://localhost:3457/", false},
        MatchCase{"http://localhost:3456/*", "http://localhost/", false},
        MatchCase{"http://localhost:3456/*", "http://127.0.0.1:3456/", false},
        MatchCase{"http://localhost:3456/*", "http://localhost.evil:3456/", false},
        MatchCase{"http://localhost:3456/*", "not a url", false},
        MatchCase{"https://example.com/:category/*", "https://example.com/products/", true},
        MatchCase{"https://example.com/:category/*", "https://example.com/", false},
        MatchCase{"https://example.com/:category/*", "https://example.com:8443/blog/x", false},
        MatchCase{"https://example.com/foo", "https://example.com/foo?q#h", true},
        MatchCase{"https://example.com/foo", "https://example.com/foo/", false},
        MatchCase{"https://example.com", "https://example.com/any/path?q", true},
        MatchCase{"https://*.example.com/*", "https://a.b.example.com/x", true},
        MatchCase{"https://*.example.com/*", "https://example.com/x", false},
        MatchCase{"https://{:sub.}?example.com/*", "https://example.com/x", true},
        MatchCase{"https://{:sub.}?example.com/*", "https://www.example.com/x", true},
        MatchCase{"https://example.com/products/:id?", "https://example.com/products", true},
        MatchCase{"https://example.com/products/:id?", "https://example.com/products/2", true},
        MatchCase{"https://example.com/products/:id?", "https://example.com/products/", false},
        MatchCase{"https://example.com/a/:b+", "https://example.com/a/x/y", true},
        MatchCase{"https://example.com/a/:b+", "https://example.com/a", false},
        MatchCase{"https://example.com/a/:b*", "https://example.com/a", true},
        MatchCase{"https://example.com/:id(\\d+)", "https://example.com/42", true},
        MatchCase{"https://example.com/:id(\\d+)", "https://example.com/4x", false},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=1", true},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=2", false},
        MatchCase{"https://example.com/*?q=1", "https://example.com/x?q=1", false},
        MatchCase{"https://example.com/*\\?q=1", "https://example.com/x?q=1", true},
        MatchCase{"https://example.com/*#top", "https://example.com/x#top", true},
        MatchCase{"https://example.com/*#top", "https://example.com/x", false},
        MatchCase{"http{s}?://example.com/*", "http://example.com/x", true},
        MatchCase{"http{s}?://example.com/*", "https://example.com/x", true},
        MatchCase{"https://example.com:443/*", "https://example.com/x", true},
        MatchCase{"https://*:*/*", "https://example.com:8443/x", true},
        MatchCase{"data\\:*", "data:text/plain,x", true},
        MatchCase{"mailto\\:*", "mailto:a@b", true},
        MatchCase{"http://[\\:\\:1]/*", "http://[::1]/x", true}));

TEST(UrlPatternTest, NormalisesItsComponents) {
  auto pattern = UrlPattern::parse("http://localhost:3456/*");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->protocol(), "http");
  EXPECT_EQ(pattern->username(), "*");
  EXPECT_EQ(pattern->password(), "*");
  EXPECT_EQ(pattern->hostname(), "localhost");
  EXPECT_EQ(pattern->port(), "3456");
  EXPECT_EQ(pattern->pathname(), "/*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");
  EXPECT_FALSE(pattern->has_regexp_groups());

  auto with_default_port = UrlPattern::parse("https://example.com:443/a b");
  ASSERT_TRUE(with_default_port);
  EXPECT_EQ(with_default_port->port(), "");
  EXPECT_EQ(with_default_port->pathname(), "/a%20b");
}

TEST(UrlPatternTest, ResolvesAgainstABaseUrl) {
  auto pattern = UrlPattern::parse("../admin/*", "https://discussion.example/forum/?page=2");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->pathname(), "/admin/*");
  EXPECT_TRUE(pattern->test(std::string_view("https://discussion.example/admin/")));
  EXPECT_FALSE(pattern->test(std::string_view("https://discussion.example/forum/admin/")));
}

TEST(UrlPatternTest, RejectsMalformedPatterns) {
  for (const char* text : {"/relative/without/base", "https://example.com/:id(", "https://a/(?x)",
                           "https://a/:x/:x", "https://a/{b", "https://exa mple.com/",
                           "https://example.com:8x/", "https://a/(\\d+", "https://a/\\"}) {
    EXPECT_FALSE(UrlPattern::parse(text)) << text;
  }
}

TEST(UrlPatternTest, IgnoreCaseAppliesToPathSearchAndHash) {
  auto pattern = UrlPattern::parse("https://example.com/foo?bar#baz", {}, {.ignore_case = true});
  ASSERT_TRUE(pattern);
  EXPECT_TRUE(pattern->test(std::string_view("https://example.com/FOO?BAR#BAZ")));
}

struct GrantCase {
  const char* pattern;
  const char* url;
  bool standard;  // what the standard's pattern says
  bool grant;     // what the grant's pattern says
};

class GrantPatternTest : public testing::TestWithParam<GrantCase> {};

TEST_P(GrantPatternTest, WidensEmptySearchHashAndPath) {
  const auto& c = GetParam();
  auto standard = UrlPattern::parse(c.pattern);
  auto grant = compile_grant_pattern(c.pattern);
  ASSERT_TRUE(standard) << standard.error();
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(standard->test(std::string_view(c.url)), c.standard) << c.pattern << " " << c.url;
  EXPECT_EQ(grant->test(std::string_view(c.url)), c.grant) << c.pattern << " " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Adjustment, GrantPatternTest,
    testing::Values(
        GrantCase{"http://localhost:3456/*", "http://localhost:3456/a?b#c", true, true},
        GrantCase{"http://localhost:3456/", "http://localhost:3456/a", false, true},
        GrantCase{"http://localhost:3456/", "http://localhost:3456/", true, true},
        GrantCase{"http://localhost:3456/x?", "http://localhost:3456/x?q=1", false, true},
        GrantCase{"http://localhost:3456/x?#", "http://localhost:3456/x#f", false, true},
        GrantCase{"http://localhost:3456/x?a", "http://localhost:3456/x?b", false, false},
        GrantCase{"http://localhost:3456/x", "http://localhost:3456/y", false, false},
        GrantCase{"http://localhost:3456", "https://localhost:3456/", false, false},
        GrantCase{"http://localhost:3456", "http://localhost:3457/", false, false}));

TEST(GrantPatternTest, KeepsTheComponentsItDoesNotWiden) {
  auto grant = compile_grant_pattern("http://localhost:3456/");
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->pathname(), "*");
  EXPECT_EQ(grant->search(), "*");
  EXPECT_EQ(grant->hash(), "*");
  EXPECT_EQ(grant->hostname(), "localhost");
  EXPECT_EQ(grant->port(), "3456");
  EXPECT_FALSE(compile_grant_pattern("not a pattern ("));
}

}  // namespace
}  // namespace oriel
