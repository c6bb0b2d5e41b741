// The updater's settings: the release-feed addresses and the public key.
#include "updater/update_settings.h"

#include <gtest/gtest.h>

#include "test_support.h"

#ifndef SOLVAREN_UPDATE_PUB_FILE
#error "SOLVAREN_UPDATE_PUB_FILE must name the project's public-key file"
#endif

namespace oriel::update {
namespace {

// A public-key file of the form the program is configured with: 56-character comment line.
const std::string kKeyFile =
    "untrusted comment: minisign public key: 6DE0E96396F0BE5D\n"
    "RWRdvvCWY+ngbcHCG5yeaaiIHQeWwBIvmatZoFgiTNZHziXvBOXrJRGw\n";
// A valid https endpoint shared by most cases.
const std::string kEndpoint = "https://updates.example.org/releases/solvaren/latest.json";

// Puts both values in unchecked, so cases can give wrong types or shapes.
Json settings(Json endpoints, Json pubkey) {
  return Json{{"endpoints", std::move(endpoints)}, {"pubkey", std::move(pubkey)}};
}

TEST(UpdateSettings, ValidSettingsGiveTheAddressAndKey) {
  // kKeyFile is two 56-character lines, each with a newline, so 114 bytes. Base64 of that is 4 ×
  // 38 = 152 characters, the size asserted.
  const std::string pubkey = updater_test::to_base64(kKeyFile);
  ASSERT_EQ(pubkey.size(), 152u);
  auto parsed = parse_update_settings(settings(Json::array({kEndpoint}), pubkey));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->endpoints, std::vector<std::string>{kEndpoint});
  // key_id_hex renders the parsed key id in uppercase hex, the same text as the id on the file's
  // comment line.
  EXPECT_EQ(key_id_hex(parsed->public_key.key_id), "6DE0E96396F0BE5D");
}

// The key-file path comes from the build, and the #error above stops compilation without it. This
// checks that the key actually configured parses, not only the sample.
TEST(UpdateSettings, TheProjectsOwnKeyIsAccepted) {
  const std::string key_file = updater_test::read_file(SOLVAREN_UPDATE_PUB_FILE);
  auto parsed =
      parse_update_settings(settings(Json::array({kEndpoint}), updater_test::to_base64(key_file)));
  ASSERT_TRUE(parsed) << parsed.error();
}

// The second endpoint has a port, and both must come back in the order given.
TEST(UpdateSettings, SeveralEndpointsKeepTheirOrder) {
  const std::string second = "https://mirror.example.org:8443/latest.json";
  auto parsed = parse_update_settings(
      settings(Json::array({kEndpoint, second}), updater_test::to_base64(kKeyFile)));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->endpoints, (std::vector<std::string>{kEndpoint, second}));
}

// One refused settings value: a name for the test, the value, and text the error must contain.
struct BadSettings {
  const char* name;
  Json value;
  const char* error_part;
};

class UpdateSettingsRefused : public ::testing::TestWithParam<BadSettings> {};

// Besides containing error_part, every message must start with "invalid updater settings: ", and
// rfind from position 0 checks only the start.
TEST_P(UpdateSettingsRefused, InitialisationFails) {
  auto parsed = parse_update_settings(GetParam().value);
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().find(GetParam().error_part), std::string::npos) << parsed.error();
  EXPECT_EQ(parsed.error().rfind("invalid updater settings: ", 0), 0u) << parsed.error();
}

// Base64 of the sample key file, shared by cases that should fail on something other than the key.
const std::string kPubkey = updater_test::to_base64(kKeyFile);

// A single http endpoint refuses the whole list, even after a valid one, and file or relative
// addresses fail too. PubkeyOfRawKeyLine gives only the key line instead of base64 of the whole
// file. PubkeyTruncated keeps 148 of 152 characters, still valid base64 but 3 bytes short. Both
// "dangerous" options are refused when set, not ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateSettingsRefused,
    ::testing::Values(
        BadSettings{"Null", Json(nullptr), "expected an object"},
        BadSettings{"NoEndpoints", Json{{"pubkey", kPubkey}}, "\"endpoints\" is missing"},
        BadSettings{"NoPubkey", Json{{"endpoints", Json::array({kEndpoint})}},
                    "\"pubkey\" is missing"},
        BadSettings{"EmptyEndpoints", settings(Json::array(), kPubkey), "non-empty array"},
        BadSettings{"EndpointNotText", settings(Json::array({1}), kPubkey), "non-empty array"},
        BadSettings{"EndpointsNotArray", settings(kEndpoint, kPubkey), "non-empty array"},
        BadSettings{"HttpEndpoint",
                    settings(Json::array({"http://updates.example.org/latest.json"}), kPubkey),
                    "only https"},
        BadSettings{
            "OneOfTwoIsHttp",
            settings(Json::array({kEndpoint, "http://mirror.example.org/latest.json"}), kPubkey),
            "only https"},
        BadSettings{"FileEndpoint", settings(Json::array({"file:///etc/passwd"}), kPubkey),
                    "https"},
        BadSettings{"RelativeEndpoint", settings(Json::array({"/latest.json"}), kPubkey),
                    "address"},
        BadSettings{"PubkeyNotText", settings(Json::array({kEndpoint}), 5),
                    "\"pubkey\" must be a text"},
        BadSettings{"PubkeyNotBase64", settings(Json::array({kEndpoint}), "not base64!"), "base64"},
        BadSettings{"PubkeyOfRawKeyLine",
                    settings(Json::array({kEndpoint}),
                             "RWRdvvCWY+ngbcHCG5yeaaiIHQeWwBIvmatZoFgiTNZHziXvBOXrJRGw"),
                    "pubkey"},
        BadSettings{"PubkeyTruncated", settings(Json::array({kEndpoint}), kPubkey.substr(0, 148)),
                    "pubkey"},
        BadSettings{"InsecureTransport",
                    Json{{"endpoints", Json::array({kEndpoint})},
                         {"pubkey", kPubkey},
                         {"dangerousInsecureTransportProtocol", true}},
                    "not supported"},
        BadSettings{"InvalidCerts",
                    Json{{"endpoints", Json::array({kEndpoint})},
                         {"pubkey", kPubkey},
                         {"dangerousAcceptInvalidCerts", true}},
                    "not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oriel::update
