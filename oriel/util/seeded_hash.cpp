/*
 * Hashes text with 64-bit SipHash-1-3 under two 64-bit keys drawn from std::random_device when
 * each SeededHash is built, so separate instances hash the same text differently.
 */
#include "oriel/seeded_hash.h"

#include <random>

#include "oriel/siphash.h"

namespace oriel {
namespace {
uint64_t random_u64(std::random_device& source) {
  return (uint64_t{source()} << 32) | uint64_t{source()};
}
}  // namespace

SeededHash::SeededHash() {
  std::random_device source;
  k0_ = random_u64(source);
  k1_ = random_u64(source);
}

std::size_t SeededHash::operator()(std::string_view text) const {
  return static_cast<std::size_t>(siphash13_64(
      k0_, k1_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

}  // namespace oriel
