// Host parsing and serialising of the URL standard: domains (ASCII only), IPv4 and IPv6
// addresses, and opaque hosts of non-special URLs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oriel::url {

// Host parser: the serialised host, or nothing on failure (with the reason in `reason`).
std::optional<std::string> parse_host(std::string_view input, bool is_opaque,
                                      std::string* reason = nullptr);

std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const std::array<uint16_t, 8>& address);
std::string serialize_ipv4(uint32_t address);

}  // namespace oriel::url
