// The update facility's settings: where the release feed is and which key signs packages.
//
//   { "endpoints": ["https://host/releases/solvaren/latest.json"],
//     "pubkey": "<base64 of the minisign public-key file>" }
//
// The facility's dangerous transport options ("dangerousInsecureTransportProtocol",
// "dangerousAcceptInvalidCerts", "dangerousAcceptInvalidHostnames") are accepted only as
// false; "windows" (installer options for another platform) is accepted and unused here.
#pragma once

#include <string>
#include <vector>

#include "oriel/expected.h"
#include "oriel/json.h"
#include "updater/minisign.h"

namespace oriel::update {

struct UpdateSettings {
  std::vector<std::string> endpoints;  // https addresses of the release feed, tried in order
  PublicKey public_key;
};

Expected<UpdateSettings> parse_update_settings(const Json& settings);

}  // namespace oriel::update
