#include "facilities/shell/open_rule.h"

#include <gtest/gtest.h>

namespace oriel {
namespace {

struct AddressCase {
  std::string address;
  bool accepted;
  // Lets gtest print a failing case as the quoted address and its expected outcome.
  friend void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.address << "\" " << (c.accepted ? "accepted" : "refused");
  }
};

class DefaultOpenRule : public testing::TestWithParam<AddressCase> {};

TEST_P(DefaultOpenRule, DecidesLikeThePattern) {
  auto result = OpenRule::default_rule().check(GetParam().address);
  EXPECT_EQ(result.has_value(), GetParam().accepted) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DefaultOpenRule,
    testing::Values(
        AddressCase{"mailto:x", false},  // one word character and nothing after it
        AddressCase{"mailto:xy", true}, AddressCase{"mailto:a@b.c", true},
        AddressCase{"tel:12", true}, AddressCase{"tel:1", false}, AddressCase{"http://a.b", true},
        AddressCase{"https://example.com/x", true}, AddressCase{"https://x", false},
        AddressCase{"https://xy", true}, AddressCase{"http://", false},
        AddressCase{"file:///etc/passwd", false}, AddressCase{"javascript:alert(1)", false},
        AddressCase{"", false}, AddressCase{"HTTPS://example.com", false},
        AddressCase{" https://example.com", false}, AddressCase{"ftp://example.com", false},
        AddressCase{"https:///etc/passwd", false}, AddressCase{"-https://example.com", false},
        AddressCase{"https://example.com/a b", true}));

TEST(OpenRule, RefusalNamesTheAddressAndTheRule) {
  auto result = OpenRule::default_rule().check("file:///etc/passwd");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "refused to open `file:///etc/passwd`: only mailto:, tel:, http:// and https:// "
            "addresses may be opened");
}

TEST(OpenRule, ControlCharactersAreRefusedWhateverThePattern) {
  using namespace std::string_literals;
  struct Case {
    std::string address;
    bool accepted;
  };
  // C0 controls, DEL and the UTF-8 forms of U+0080 to U+009F are refused, while U+00A0 and ä pass;
  // the s suffix keeps an embedded zero byte inside the string.
  const Case cases[] = {
      {"https://a/\0b"s, false},   {"https://a/b\0"s, false},     {"https://a/\tb", false},
      {"https://a/\nb", false},    {"https://a/\rb", false},      {"https://a/\x1b[0m", false},
      {"https://a/\x7f", false},   {"https://a/\xc2\x80", false}, {"https://a/\xc2\x9f", false},
      {"mailto:ab\0@evil"s, false}, {"https://a/\xc2\xa0", true},  {"https://a/\xc3\xa4", true},
      {"https://a/%00b", true},  // escaped: the handler gets the text as written
  };
  auto custom = OpenRule::from_settings(Json{{"open", "^https://"}});
  ASSERT_TRUE(custom);
  for (const Case& c : cases) {
    auto by_default = OpenRule::default_rule().check(c.address);
    EXPECT_EQ(by_default.has_value(), c.accepted) << testing::PrintToString(c.address);
    if (!c.accepted) {
      EXPECT_EQ(by_default.error(), "refused to open `" + c.address +
                                        "`: only mailto:, tel:, http:// and https:// addresses "
                                        "may be opened");
    }
    // Only https addresses go through the custom rule, since its pattern refuses everything else
    // anyway.
    if (c.address.starts_with("https://")) {
      EXPECT_EQ(custom->check(c.address).has_value(), c.accepted)
          << testing::PrintToString(c.address);
    }
  }
}

TEST(OpenRule, VeryLongAddressesAreRefusedWithoutRunningThePattern) {
  // The address is exactly kMaxOpenAddressLength characters long: a 20-character prefix plus the
  // rest as the letter a, so one more character goes over the limit.
  std::string longest = "https://example.com/" + std::string(kMaxOpenAddressLength - 20, 'a');
  EXPECT_TRUE(OpenRule::default_rule().check(longest));
  auto refused = OpenRule::default_rule().check(longest + "a");
  ASSERT_FALSE(refused);
  // The refusal states the limit, 8192.
  EXPECT_NE(refused.error().find("longer than 8192"), std::string::npos);
}

TEST(OpenRule, SettingsSelectTheRule) {
  struct Case {
    Json settings;
    std::string address;
    bool accepted;
  };
  // No settings, an empty object or open true keep the default rule; open false turns opening off;
  // a string becomes a pattern matched against the address.
  const Case cases[] = {
      {Json(), "https://example.com", true},
      {Json::object(), "https://example.com", true},
      {Json{{"open", true}}, "https://example.com", true},
      {Json{{"open", true}}, "file:///etc/passwd", false},
      {Json{{"open", false}}, "https://example.com", false},
      {Json{{"open", "^https://example\\.com/"}}, "https://example.com/a", true},
      {Json{{"open", "^https://example\\.com/"}}, "https://other.com/a", false},
  };
  for (const Case& c : cases) {
    auto rule = OpenRule::from_settings(c.settings);
    ASSERT_TRUE(rule) << c.settings.dump();
    EXPECT_EQ(rule->check(c.address).has_value(), c.accepted) << c.settings.dump() << c.address;
  }
}

TEST(OpenRule, BadSettingsAreReported) {
  // A number for open, a pattern that does not compile and settings that are not an object are
  // each refused.
  EXPECT_FALSE(OpenRule::from_settings(Json{{"open", 3}}));
  EXPECT_FALSE(OpenRule::from_settings(Json{{"open", "(unclosed"}}));
  EXPECT_FALSE(OpenRule::from_settings(Json::array()));
}

TEST(OpenRule, DisabledRuleSaysSo) {
  auto rule = OpenRule::from_settings(Json{{"open", false}});
  ASSERT_TRUE(rule);
  auto result = rule->check("https://example.com");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "opening addresses is disabled in the shell facility's settings");
}

}  // namespace
}  // namespace oriel
