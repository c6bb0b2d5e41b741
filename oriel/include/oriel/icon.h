#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace oriel {

// RGBA pixels, rows top to bottom; the pixel data stays in constant storage.
struct Icon {
  std::span<const uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;

  // Same size and the same pixels.
  friend bool operator==(const Icon& a, const Icon& b) {
    return a.width == b.width && a.height == b.height && std::ranges::equal(a.rgba, b.rgba);
  }
};

}  // namespace oriel
