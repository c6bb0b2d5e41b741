// Lookup in a hash-and-displace map.
#pragma once

#include "oriel/siphash.h"

namespace oriel {

template <class V>
const V* PhfMap<V>::find(std::string_view key) const {
  if (entries.empty() || displacements.empty()) return nullptr;
  // Hash the key: g picks the displacement pair, f1 and f2 place the entry.
  const Hash128 hash = siphash13_128(0, hash_key, key);
  const uint32_t g = static_cast<uint32_t>(hash.h1 >> 32);
  const uint32_t f1 = static_cast<uint32_t>(hash.h1);
  const uint32_t f2 = static_cast<uint32_t>(hash.h2);
  // Displace, in wrapping 32-bit arithmetic.
  const auto& [d1, d2] = displacements[g % displacements.size()];
  const uint32_t index = static_cast<uint32_t>(d1 * f1 + d2 + f2) % static_cast<uint32_t>(entries.size());
  // Compare the stored key byte for byte.
  const Entry& entry = entries[index];
  return entry.key == key ? &entry.value : nullptr;
}

}  // namespace oriel
