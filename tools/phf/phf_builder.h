// Builds hash-and-displace layouts for oriel::PhfMap: a hash key and one displacement pair per
// bucket such that every key lands in a slot of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oriel/expected.h"

namespace solvaren::tools {

struct PhfLayout {
  uint64_t hash_key = 0;
  std::vector<std::pair<uint32_t, uint32_t>> displacements;
  // slot_of_key[i] is the entry position of keys[i] in the table.
  std::vector<uint32_t> slot_of_key;
};

// Searches hash keys drawn from a generator started at `seed` until one admits displacements
// that place every key. The same keys and seed always give the same layout.
oriel::Expected<PhfLayout> build_phf_layout(std::span<const std::string_view> keys,
                                            uint64_t seed = 0x5eed'50a7'ae11'0001);

}  // namespace solvaren::tools
