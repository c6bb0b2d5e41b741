// The update settings that the build compiles in (from the cache settings
// SOLVAREN_UPDATE_ENDPOINT and SOLVAREN_UPDATE_PUBKEY) are the ones the facility runs with.
// Built twice: against the program's own configuration, and against one generated with
// another endpoint and key.
#include <gtest/gtest.h>

#include "context/generated.h"
#include "test_support.h"
#include "updater/update_settings.h"

#if !defined(EXPECTED_ENDPOINT) || !defined(EXPECTED_PUBKEY) || !defined(EXPECTED_KEY_FILE)
#error "EXPECTED_ENDPOINT, EXPECTED_PUBKEY and EXPECTED_KEY_FILE must be defined"
#endif

namespace oriel::update {
namespace {

TEST(CompiledInUpdateSettings, AreTheConfiguredEndpointAndKey) {
  const Config config = solvaren::generated::build_config();
  ASSERT_TRUE(config.facilities.contains("updater"));
  auto settings = parse_update_settings(config.facilities.at("updater"));
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints, std::vector<std::string>{EXPECTED_ENDPOINT});

  // The key: the cache setting when given, else the key file.
  const std::string key_file = std::string_view(EXPECTED_PUBKEY).empty()
                                   ? updater_test::read_file(EXPECTED_KEY_FILE)
                                   : std::string();
  auto expected = std::string_view(EXPECTED_PUBKEY).empty()
                      ? parse_public_key_file(key_file)
                      : parse_update_settings(
                            Json{{"endpoints", {EXPECTED_ENDPOINT}}, {"pubkey", EXPECTED_PUBKEY}})
                            ->public_key;
  ASSERT_TRUE(expected) << expected.error();
  EXPECT_EQ(settings->public_key.key_id, expected->key_id);
  EXPECT_EQ(settings->public_key.key, expected->key);
}

}  // namespace
}  // namespace oriel::update
