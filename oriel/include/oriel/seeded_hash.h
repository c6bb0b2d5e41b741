// A string hasher whose keys come from the system's random source once per hasher,
// so hash maps keyed by outside text cannot be flooded with chosen collisions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace oriel {

class SeededHash {
 public:
  using is_transparent = void;
  SeededHash();  // draws both keys from the system's random source
  std::size_t operator()(std::string_view text) const;
  std::size_t operator()(const std::string& text) const { return (*this)(std::string_view(text)); }

 private:
  uint64_t k0_, k1_;
};

}  // namespace oriel
