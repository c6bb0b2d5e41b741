// SipHash-1-3 (one compression round, three finalisation rounds).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace oriel {

struct Hash128 {
  uint64_t h1, h2;  // first and second 64-bit output words
};

uint64_t siphash13_64(uint64_t k0, uint64_t k1, std::span<const uint8_t> data);
Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::span<const uint8_t> data);

inline Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view text) {
  return siphash13_128(k0, k1,
                       {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace oriel
