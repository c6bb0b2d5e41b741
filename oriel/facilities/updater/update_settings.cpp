/*
 * Checks the updater's JSON settings and turns them into UpdateSettings: the endpoint list, the
 * decoded signing key, and a refusal of transport options that weaken https. parse_update_settings
 * runs three checks in order: endpoints, then key, then options. It stops at the first failure and
 * prefixes that message with "invalid updater settings: ".
 */
#include "updater/update_settings.h"

#include <string_view>

#include "updater/base64.h"
#include "updater/https_address.h"

namespace oriel::update {
namespace {

// A public-key file is a comment line and a 56-character key line; allow a long comment.
constexpr std::size_t kMaxKeyFileBytes = 4096;

// Each entry must be a string that require_https_address accepts. The value it returns is kept,
// not the raw string, and the first bad entry fails the whole list.
Expected<std::vector<std::string>> parse_endpoints(const Json& settings) {
  auto found = settings.find("endpoints");
  if (found == settings.end()) return fail("\"endpoints\" is missing");
  if (!found->is_array() || found->empty())
    return fail("\"endpoints\" must be a non-empty array of https addresses");
  std::vector<std::string> endpoints;
  for (const Json& entry : *found) {
    if (!entry.is_string())
      return fail("\"endpoints\" must be a non-empty array of https addresses");
    auto address = require_https_address(entry.get<std::string>());
    if (!address) return fail("\"endpoints\": " + address.error());
    endpoints.push_back(std::move(*address));
  }
  return endpoints;
}

// The setting holds a whole key file in base64, not a bare key. It is decoded first, refusing
// anything over kMaxKeyFileBytes, and then parsed as a file.
Expected<PublicKey> parse_pubkey(const Json& settings) {
  auto found = settings.find("pubkey");
  if (found == settings.end()) return fail("\"pubkey\" is missing");
  if (!found->is_string()) return fail("\"pubkey\" must be a text");
  auto key_file = decode_base64(found->get<std::string>(), kMaxKeyFileBytes);
  if (!key_file) return fail("\"pubkey\" is not the base64 of a minisign public-key file");
  auto key = parse_public_key_file(*key_file);
  if (!key) return fail("\"pubkey\": " + key.error());
  return key;
}

// An option that is absent or false passes, true is refused outright, and any other JSON type is
// refused as malformed; "windows" is checked only for being an object.
Expected<void> refuse_dangerous_options(const Json& settings) {
  for (std::string_view option :
       {"dangerousInsecureTransportProtocol", "dangerousAcceptInvalidCerts",
        "dangerousAcceptInvalidHostnames"}) {
    auto found = settings.find(option);
    if (found == settings.end()) continue;
    if (!found->is_boolean()) return fail("\"" + std::string(option) + "\" must be true or false");
    if (found->get<bool>())
      return fail("\"" + std::string(option) +
                  "\" is not supported: updates travel only over verified https");
  }
  if (auto windows = settings.find("windows"); windows != settings.end() && !windows->is_object())
    return fail("\"windows\" must be an object");
  return {};
}

}  // namespace

Expected<UpdateSettings> parse_update_settings(const Json& settings) {
  const auto invalid = [](const std::string& why) {
    return fail("invalid updater settings: " + why);
  };
  // Endpoints are checked first, so settings missing both fields report only the endpoints error.
  if (!settings.is_object()) return invalid("expected an object with \"endpoints\" and \"pubkey\"");
  auto endpoints = parse_endpoints(settings);
  if (!endpoints) return invalid(endpoints.error());
  auto key = parse_pubkey(settings);
  if (!key) return invalid(key.error());
  if (auto options = refuse_dangerous_options(settings); !options) return invalid(options.error());
  return UpdateSettings{std::move(*endpoints), *key};
}

}  // namespace oriel::update
