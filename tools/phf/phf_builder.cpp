#include "phf_builder.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

#include "oriel/siphash.h"

namespace solvaren::tools {
namespace {

// Keys per displacement pair; small buckets keep the search short.
constexpr size_t kBucketSize = 5;
// Hash keys tried before giving up (a layout is normally found within a few).
constexpr int kMaxHashKeys = 1000;

// splitmix64: a small deterministic generator for candidate hash keys.
class KeySequence {
 public:
  explicit KeySequence(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

// The three values the lookup derives from a key's hash.
struct KeyHashes {
  uint32_t g, f1, f2;
};

KeyHashes hash_key_text(uint64_t hash_key, std::string_view key) {
  const oriel::Hash128 hash = oriel::siphash13_128(0, hash_key, key);
  return {static_cast<uint32_t>(hash.h1 >> 32), static_cast<uint32_t>(hash.h1),
          static_cast<uint32_t>(hash.h2)};
}

// The slot a key lands in for a displacement pair; the same wrapping arithmetic as the lookup.
uint32_t slot_for(const KeyHashes& hashes, uint32_t d1, uint32_t d2, uint32_t slots) {
  return static_cast<uint32_t>(d1 * hashes.f1 + d2 + hashes.f2) % slots;
}

// Places the buckets, largest first, each with the first displacement pair whose slots are
// all free and distinct. Nothing when some bucket has no such pair.
std::optional<PhfLayout> try_hash_key(uint64_t hash_key, std::span<const std::string_view> keys) {
  const uint32_t slots = static_cast<uint32_t>(keys.size());
  const size_t bucket_count = (keys.size() + kBucketSize - 1) / kBucketSize;

  std::vector<KeyHashes> hashes;
  hashes.reserve(keys.size());
  for (std::string_view key : keys) hashes.push_back(hash_key_text(hash_key, key));

  std::vector<std::vector<uint32_t>> buckets(bucket_count);
  for (uint32_t i = 0; i < slots; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<size_t> bucket_order(bucket_count);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  PhfLayout layout;
  layout.hash_key = hash_key;
  layout.displacements.assign(bucket_count, {0, 0});
  layout.slot_of_key.assign(keys.size(), 0);
  std::vector<bool> taken(slots, false);
  std::vector<uint32_t> candidate;

  for (size_t bucket_index : bucket_order) {
    const std::vector<uint32_t>& bucket = buckets[bucket_index];
    if (bucket.empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < slots && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < slots && !placed; ++d2) {
        candidate.clear();
        for (uint32_t key_index : bucket) {
          const uint32_t slot = slot_for(hashes[key_index], d1, d2, slots);
          if (taken[slot] ||
              std::find(candidate.begin(), candidate.end(), slot) != candidate.end()) {
            break;
          }
          candidate.push_back(slot);
        }
        if (candidate.size() != bucket.size()) continue;
        for (size_t i = 0; i < bucket.size(); ++i) {
          taken[candidate[i]] = true;
          layout.slot_of_key[bucket[i]] = candidate[i];
        }
        layout.displacements[bucket_index] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

oriel::Expected<PhfLayout> build_phf_layout(std::span<const std::string_view> keys, uint64_t seed) {
  if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size()) {
    return oriel::fail("duplicate key in perfect-hash map");
  }
  KeySequence candidates(seed);
  if (keys.empty()) return PhfLayout{candidates.next(), {}, {}};
  for (int attempt = 0; attempt < kMaxHashKeys; ++attempt) {
    if (auto layout = try_hash_key(candidates.next(), keys)) return std::move(*layout);
  }
  return oriel::fail("no perfect-hash layout found");
}

}  // namespace solvaren::tools
