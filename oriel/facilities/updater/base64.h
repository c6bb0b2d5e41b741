// Standard base64 (RFC 4648, with padding) decoding, done by libsodium.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel::update {

// Decodes `text` strictly: every character must belong to the encoding and the padding must
// be complete. Fails when the result would be longer than `max_bytes`.
Expected<std::string> decode_base64(std::string_view text, std::size_t max_bytes);

}  // namespace oriel::update
