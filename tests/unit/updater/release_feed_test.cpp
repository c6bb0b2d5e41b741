// Reading the release feed and picking this platform's package from it.
#include "updater/release_feed.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace oriel::update {
namespace {

// Text of a signature file as the feed carries it. package_for must return exactly these bytes,
// whether the feed gives them as plain text or as base64 of the file.
const std::string kSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUQZQu5DvstA9F2qnMpWVzM0mpdfIccjy81YjX/54QeQ33lYtrycWRlJUEAlFohwGTG+tPho7LwNV1/Dp2Vuca+9+"
    "lLb7tzmrQA=\n"
    "trusted comment: timestamp:1797506845\tfile:f\thashed\n"
    "GyeTcqtr/a6PXvQsvAwx5xRED9VVurx9mm3MQe9NsruGis51L3KjOGmm5akyAfUli6LIa5NGvtx0X/"
    "8LMEXJDA==\n";

// Wraps a platforms object in a document that also has every optional field, so each test varies
// only the platform entries.
Json feed(Json platforms) {
  return Json{{"version", "2.1.0"},
              {"notes", "Faster start"},
              {"pub_date", "2026-12-01T10:00:00Z"},
              {"platforms", std::move(platforms)}};
}

// Both parameters are Json rather than text, so a table row can pass a number, as UrlNotText
// passes 7.
Json linux_entry(Json url = "https://cdn.example.org/solvaren-2.1.0.tar.gz",
                 Json signature = kSignature) {
  return Json{{"url", std::move(url)}, {"signature", std::move(signature)}};
}

TEST(ReleaseFeed, ReadsEveryField) {
  // Reading takes two steps: parse_release_feed takes the serialised text, and package_for then
  // picks one platform's entry from the result.
  auto parsed = parse_release_feed(feed({{"linux-x86_64", linux_entry()}}).dump());
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->version.to_string(), "2.1.0");
  EXPECT_EQ(parsed->notes, "Faster start");
  EXPECT_EQ(parsed->pub_date, "2026-12-01T10:00:00Z");
  auto package = package_for(*parsed, "linux-x86_64");
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(package->url, "https://cdn.example.org/solvaren-2.1.0.tar.gz");
  EXPECT_EQ(package->signature_file, kSignature);
}

TEST(ReleaseFeed, OptionalFieldsMayBeMissingAndVersionMayHaveAPrefix) {
  // Notes and pub_date are left out, and the version carries a leading "v", which the stored
  // version drops.
  Json document{{"version", "v3.0.0-beta.1"}, {"platforms", {{"linux-x86_64", linux_entry()}}}};
  auto parsed = parse_release_feed(document.dump());
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->version.to_string(), "3.0.0-beta.1");
  EXPECT_FALSE(parsed->notes);
  EXPECT_FALSE(parsed->pub_date);
}

// The same signature file, given base64-encoded, must come back from package_for as the original
// text.
TEST(ReleaseFeed, SignatureMayComeAsBase64OfTheFile) {
  auto parsed =
      parse_release_feed(feed({{"linux-x86_64", linux_entry("https://cdn.example.org/p.tar.gz",
                                                            updater_test::to_base64(kSignature))}})
                             .dump());
  ASSERT_TRUE(parsed);
  auto package = package_for(*parsed, "linux-x86_64");
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(package->signature_file, kSignature);
}

TEST(ReleaseFeed, MissingPlatformIsNamed) {
  auto parsed = parse_release_feed(feed({{"windows-x86_64", linux_entry()}}).dump());
  ASSERT_TRUE(parsed);
  auto package = package_for(*parsed, "linux-x86_64");
  ASSERT_FALSE(package);
  // The error names the platform that was asked for, here with only a Windows entry present.
  EXPECT_NE(package.error().find("no package for this platform (linux-x86_64)"), std::string::npos);
}

// One refused document: name becomes the case's test name, and text is handed to the parser as is.
struct BadFeed {
  const char* name;
  std::string text;
};

class ReleaseFeedRefused : public ::testing::TestWithParam<BadFeed> {};

// A bad document may be refused by parse_release_feed or, if that accepts it, by package_for for
// linux-x86_64. Either way the message must start with the same prefix, and rfind from position 0
// checks only the start.
TEST_P(ReleaseFeedRefused, WithAClearError) {
  auto parsed = parse_release_feed(GetParam().text);
  if (parsed) {
    auto package = package_for(*parsed, "linux-x86_64");
    ASSERT_FALSE(package) << "accepted: " << GetParam().text;
    EXPECT_EQ(package.error().rfind("malformed release feed: ", 0), 0u) << package.error();
  } else {
    EXPECT_EQ(parsed.error().rfind("malformed release feed: ", 0), 0u) << parsed.error();
  }
}

// Truncated keeps the first 40 characters of a valid feed, cutting the JSON short. HttpUrl shows
// that a plain-http package address is refused, and SignatureGarbage gives text that is not valid
// base64. The last argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseFeedRefused,
    ::testing::Values(
        BadFeed{"Empty", ""}, BadFeed{"NotJson", "<html>not found</html>"},
        BadFeed{"Truncated", feed({{"linux-x86_64", linux_entry()}}).dump().substr(0, 40)},
        BadFeed{"Array", "[]"}, BadFeed{"NoVersion", R"({"platforms": {}})"},
        BadFeed{"VersionNumber", R"({"version": 2, "platforms": {}})"},
        BadFeed{"VersionNotSemver", R"({"version": "2.1", "platforms": {}})"},
        BadFeed{"NotesNotText", R"({"version": "2.1.0", "notes": 1, "platforms": {}})"},
        BadFeed{"DateNotText", R"({"version": "2.1.0", "pub_date": [], "platforms": {}})"},
        BadFeed{"NoPlatforms", R"({"version": "2.1.0"})"},
        BadFeed{"PlatformNotObject", R"({"version": "2.1.0", "platforms": {"linux-x86_64": "x"}})"},
        BadFeed{"NoUrl", feed({{"linux-x86_64", {{"signature", kSignature}}}}).dump()},
        BadFeed{"HttpUrl",
                feed({{"linux-x86_64", linux_entry("http://cdn.example.org/p.tar.gz")}}).dump()},
        BadFeed{"UrlNotText", feed({{"linux-x86_64", linux_entry(7)}}).dump()},
        BadFeed{"NoSignature",
                feed({{"linux-x86_64", {{"url", "https://cdn.example.org/p.tar.gz"}}}}).dump()},
        BadFeed{"SignatureGarbage",
                feed({{"linux-x86_64", linux_entry("https://cdn.example.org/p.tar.gz", "%%%")}})
                    .dump()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oriel::update
