// The configuration generator: what it accepts and what stops the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config_source.h"
#include "update_settings.h"
#include "window_fields.h"

namespace {

namespace fs = std::filesystem;

// An https endpoint ending in the release path. It is used both as a substituted setting and in
// the valid updater.
constexpr std::string_view kEndpoint = "https://files.example.org/releases/solvaren/latest.json";

// A configuration file in a temporary folder of its own.
class ConfigFile : public ::testing::Test {
 protected:
  // The folder name joins the run's random seed and the test's name, so different tests and runs
  // do not share a folder. TearDown removes the folder with everything in it.
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("gen-context-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes `json` as app.json in the test's folder and runs the generator on it. `settings` give
  // the values for the "$NAME" placeholders in the file. Returns the generated source text or an
  // error.
  oriel::Expected<std::string> generate(const std::string& json,
                                        std::map<std::string, std::string> settings = {}) {
    const fs::path file = dir_ / "app.json";
    std::ofstream(file) << json;
    return solvaren::tools::config_source({file, std::move(settings), std::nullopt});
  }

  // A configuration holding only identity and package fields, with `updater` as its one facility.
  static std::string with_updater(const std::string& updater) {
    return R"({"productName": "P", "version": "1.0.0", "identifier": "a.b",
               "package": {"name": "p", "authors": "a", "description": "d"},
               "facilities": {"updater": )" +
           updater + "}}";
  }

  // The key is 42 bytes: "Ed", 8 bytes of key id and 32 bytes of key. The file is a comment line
  // followed by the key's base64 line, and the whole file is base64-encoded once more, as the
  // configuration holds it.
  static std::string valid_pubkey() {
    // A key file of the minisign form: comment line, then "Ed", key id and key, in base64.
    const std::string key = "Ed" + std::string(8, '\x01') + std::string(32, '\x02');
    return solvaren::tools::base64_encode(
        "untrusted comment: minisign public key: 0101010101010101\n" +
        solvaren::tools::base64_encode(key) + "\n");
  }

  fs::path dir_;
};

TEST_F(ConfigFile, SettingsAreSubstitutedAndChecked) {
  const std::string config = with_updater(R"({"endpoints": ["$ENDPOINT"], "pubkey": "$KEY"})");
  auto source = generate(config, {{"ENDPOINT", std::string(kEndpoint)}, {"KEY", valid_pubkey()}});
  ASSERT_TRUE(source) << source.error();
  EXPECT_NE(source->find(std::string(kEndpoint)), std::string::npos);
  EXPECT_NE(source->find(valid_pubkey()), std::string::npos);

  // Without a KEY setting the "$KEY" placeholder has no value, and generation fails.
  EXPECT_FALSE(generate(config, {{"ENDPOINT", std::string(kEndpoint)}}));  // no key given
}

TEST_F(ConfigFile, UpdateSettingsThatTheFacilityCouldNotUseStopTheBuild) {
  const std::string key = valid_pubkey();
  // These are, in order: a plain http endpoint, no endpoints, endpoints given as a string, a key
  // that is not base64, a key file of one line, and a key line too short to hold a key.
  const std::string bad_updaters[] = {
      R"({"endpoints": ["http://files.example.org/releases/solvaren/latest.json"]})",
      R"({"endpoints": []})",
      R"({"endpoints": "https://files.example.org/"})",
      R"({"pubkey": "not base64!"})",
      R"({"pubkey": ")" + solvaren::tools::base64_encode("one line only\n") + R"("})",
      R"({"pubkey": ")" +
          solvaren::tools::base64_encode("untrusted comment: x\n" +
                                         solvaren::tools::base64_encode("Ed-short") + "\n") +
          R"("})",
  };
  for (const std::string& updater : bad_updaters) {
    EXPECT_FALSE(generate(with_updater(updater))) << updater;
  }
  // The same wrapper with both a valid endpoint and a valid key passes.
  EXPECT_TRUE(generate(with_updater(R"({"endpoints": [")" + std::string(kEndpoint) +
                                    R"("], "pubkey": ")" + key + R"("})")));
}

// An unknown top-level field and an unknown field inside `build` each stop generation.
TEST_F(ConfigFile, UnknownSettingsAreRefused) {
  EXPECT_FALSE(generate(R"({"productName": "P", "version": "1.0.0", "identifier": "a.b",
                            "package": {"name": "p", "authors": "a", "description": "d"},
                            "colour": "red"})"));
  EXPECT_FALSE(generate(R"({"productName": "P", "version": "1.0.0", "identifier": "a.b",
                            "package": {"name": "p", "authors": "a", "description": "d"},
                            "build": {"beforeBuildCommand": "make"}})"));
}

TEST(WindowFields, EveryKindOfField) {
  // One record covering each kind of value the window fields take: text, whole and fractional
  // numbers, a hyphenated name, boolean, null, enums, colour, position, size pair, effects, path
  // and a 16-byte identifier.
  const auto record = solvaren::tools::ConfigJson::parse(R"({
    "title": "T", "width": 10, "min-height": 5.5, "center": true, "devtools": null,
    "theme": "dark", "titleBarStyle": "Overlay", "backgroundColor": "#0f172a80",
    "trafficLightPosition": {"x": 1, "y": 2}, "preventOverflow": {"width": 3, "height": 4},
    "windowEffects": {"effects": []}, "dataDirectory": "/d",
    "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})");
  auto statements = solvaren::tools::window_statements(record);
  ASSERT_TRUE(statements) << statements.error();
  // Whole numbers come out as doubles ("10.0"), "min-height" becomes min_height, and the colour's
  // four hex pairs become the four components shown.
  for (const char* part :
       {"window.title = std::string(\"T\");", "window.width = 10.0;", "window.min_height = 5.5;",
        "window.center = true;", "window.devtools = std::nullopt;", "oriel::Theme::kDark",
        "oriel::TitleBarStyle::kOverlay", "oriel::Color{15, 23, 42, 128}",
        "oriel::LogicalPosition{1.0, 2.0}", "std::pair<double, double>(3.0, 4.0)",
        "std::array<uint8_t, 16>{0, 1,"}) {
    EXPECT_NE(statements->find(part), std::string::npos) << part << "\n" << *statements;
  }
}

TEST(WindowFields, UnknownFieldsAndWrongTypesAreRefused) {
  // Refused, in order: an unknown name, text for a number, a number for a boolean, null for text,
  // an unknown theme, a colour that is too short, and an identifier of 2 bytes instead of 16.
  for (const char* record :
       {R"({"colour": 1})", R"({"width": "wide"})", R"({"center": 1})", R"({"title": null})",
        R"({"theme": "blue"})", R"({"backgroundColor": "#12"})",
        R"({"dataStoreIdentifier": [1, 2]})"}) {
    EXPECT_FALSE(solvaren::tools::window_statements(solvaren::tools::ConfigJson::parse(record)))
        << record;
  }
}

TEST(Base64, RoundTrips) {
  // Lengths 0 to 6 cover every padding case: none, one "=" and two.
  for (const char* text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    EXPECT_EQ(solvaren::tools::base64_decode(solvaren::tools::base64_encode(text)).value(), text);
  }
  EXPECT_EQ(solvaren::tools::base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(solvaren::tools::base64_encode("fooba"), "Zm9vYmE=");
  // An "=" in the middle of the text makes decoding fail.
  EXPECT_FALSE(solvaren::tools::base64_decode("Zm9=YmE="));
}

}  // namespace
