#pragma once

#include <cstdint>
#include <span>

namespace oriel {

// RGBA pixels, rows top to bottom; the pixel data stays in constant storage.
struct Icon {
  std::span<const uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace oriel
