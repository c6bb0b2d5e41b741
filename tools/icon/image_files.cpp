/*
 * Encodes RGBA pixels as PNG through libpng's simplified write API, wraps already-encoded PNGs in
 * an ICO container, and writes bytes to a file, so encode_png runs for each size before
 * encode_ico.
 */
#include "image_files.h"

#include <png.h>

#include <fstream>

namespace solvaren::tools {
namespace {

// put16 and put32 append little-endian values, as the ICO header expects; put32(out, 0x01020304)
// appends 04 03 02 01.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace

oriel::Expected<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr)) {
    return oriel::fail(std::string("PNG encoding failed: ") + image.message);
  }
  // The buffer takes the measured length and is shrunk to the length the second call reports.
  std::vector<uint8_t> png(length);
  if (!png_image_write_to_memory(&image, png.data(), &length, 0, rgba.data(), 0, nullptr)) {
    return oriel::fail(std::string("PNG encoding failed: ") + image.message);
  }
  png.resize(length);
  return png;
}

std::vector<uint8_t> encode_ico(std::span<const IcoImage> images) {
  std::vector<uint8_t> out;
  put16(out, 0);  // reserved
  put16(out, 1);  // icon
  put16(out, static_cast<uint32_t>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image; with seven images
  // the first PNG sits at offset 118, and each next one at the previous offset plus its size.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const IcoImage& image : images) {
    out.push_back(static_cast<uint8_t>(image.size >= 256 ? 0 : image.size));  // 0 means 256
    out.push_back(static_cast<uint8_t>(image.size >= 256 ? 0 : image.size));
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<uint32_t>(image.png.size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(image.png.size());
  }
  // PNGs are appended in entry order so that each offset written above points at its own image.
  for (const IcoImage& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
  return out;
}

oriel::Expected<void> write_bytes(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes) {
  // Any existing file is overwritten; a failed open also shows up as the flush failure below.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) return oriel::fail("cannot write " + path.string());
  return {};
}

}  // namespace solvaren::tools
