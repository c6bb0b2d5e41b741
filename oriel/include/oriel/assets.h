// Compiled-in pages: a perfect-hash table of Brotli-compressed files and its provider.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace oriel {

class AppHandle;

// Hash-and-displace map, laid down by the build as constant data.
template <class V>
struct PhfMap {
  struct Entry {
    std::string_view key;
    V value;
  };
  uint64_t hash_key = 0;
  std::span<const std::pair<uint32_t, uint32_t>> displacements;
  std::span<const Entry> entries;

  // One hash, one displacement step and one comparison; never allocates.
  const V* find(std::string_view key) const;
};

struct CspHash {
  std::string_view algorithm;  // "sha256"...
  std::string_view value;
};

struct AssetTable {
  PhfMap<std::span<const uint8_t>> assets;  // path -> Brotli stream
  std::span<const CspHash> global_hashes;
  PhfMap<std::span<const CspHash>> page_hashes;
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  virtual void prepare(AppHandle& app) = 0;
  // The decompressed file, or nothing for a missing path or data that does not decompress.
  virtual std::optional<std::vector<uint8_t>> get(std::string_view path) const = 0;
  // Every entry as (path, stored bytes).
  virtual std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const = 0;
  virtual std::vector<CspHash> csp_hashes(std::string_view page_path) const = 0;
};

// The provider over a compiled-in table.
class EmbeddedAssets final : public AssetProvider {
 public:
  explicit EmbeddedAssets(AssetTable table) : table_(table) {}
  void prepare(AppHandle& app) override;
  std::optional<std::vector<uint8_t>> get(std::string_view path) const override;
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const override;
  std::vector<CspHash> csp_hashes(std::string_view page_path) const override;

 private:
  AssetTable table_;
};

}  // namespace oriel

#include "oriel/phf_map_find.h"
