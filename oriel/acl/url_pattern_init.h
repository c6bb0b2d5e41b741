// The component texts of a URL pattern before compilation (the standard's URLPatternInit),
// and the constructor string parser that fills them from a pattern such as
// "http://localhost:3456/*".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel::url_pattern {

struct Init {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
      base_url;
};

// Whether a protocol pattern text matches one of the special schemes (compiles it to find out).
using ProtocolCheck = std::function<Expected<bool>(std::string_view protocol_pattern)>;

// Parse a constructor string.
Expected<Init> parse_constructor_string(std::string_view input,
                                        const ProtocolCheck& protocol_matches_special_scheme);

}  // namespace oriel::url_pattern
