// Build-time checks of the update facility's settings, so that a build cannot ship a feed
// address without TLS or a key that the facility would not accept.
#pragma once

#include <string>
#include <string_view>

#include "json_source.h"
#include "oriel/expected.h"

namespace solvaren::tools {

std::string base64_encode(std::string_view bytes);
oriel::Expected<std::string> base64_decode(std::string_view text);

// The settings object of the "updater" facility: "endpoints" is a list of https addresses,
// "pubkey" the base64 of a two-line minisign public-key file.
oriel::Expected<void> check_update_settings(const ConfigJson& updater);

}  // namespace solvaren::tools
