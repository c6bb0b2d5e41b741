// PNG and ICO files from RGBA pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "oriel/expected.h"

namespace solvaren::tools {

oriel::Expected<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t size);

// An icon file whose images are PNG-encoded (sizes up to 256).
struct IcoImage {
  uint32_t size;
  std::vector<uint8_t> png;
};
std::vector<uint8_t> encode_ico(std::span<const IcoImage> images);

oriel::Expected<void> write_bytes(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes);

}  // namespace solvaren::tools
