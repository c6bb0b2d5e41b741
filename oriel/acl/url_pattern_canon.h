// The encoding callbacks of the URL Pattern standard: each canonicalises a fixed piece of one
// component's pattern with the URL parser, or fails when the piece cannot be part of a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel::url_pattern {

Expected<std::string> canonicalize_protocol(std::string_view value);
Expected<std::string> canonicalize_username(std::string_view value);
Expected<std::string> canonicalize_password(std::string_view value);
Expected<std::string> canonicalize_hostname(std::string_view value);
Expected<std::string> canonicalize_ipv6_hostname(std::string_view value);
Expected<std::string> canonicalize_port(std::string_view value,
                                        std::optional<std::string_view> protocol = std::nullopt);
Expected<std::string> canonicalize_pathname(std::string_view value);
Expected<std::string> canonicalize_opaque_pathname(std::string_view value);
Expected<std::string> canonicalize_search(std::string_view value);
Expected<std::string> canonicalize_hash(std::string_view value);

}  // namespace oriel::url_pattern
