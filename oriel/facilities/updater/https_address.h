// Checks that a text is an absolute https address with a host (parsed by libcurl's URL API,
// the same parser that later fetches it).
#pragma once

#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel::update {

// Returns the address as libcurl normalises it.
Expected<std::string> require_https_address(std::string_view text);

}  // namespace oriel::update
