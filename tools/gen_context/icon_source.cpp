/*
 * Decodes a PNG through libpng's simplified API into 8-bit RGBA pixels. It writes them out as C++
 * source: a constant pixel array plus a default_window_icon function that returns it. Any size
 * other than kWindowIconSize square is rejected before anything is emitted.
 */
#include "icon_source.h"

#include <png.h>

#include <memory>
#include <vector>

#include "cpp_text.h"

namespace solvaren::tools {
namespace {

struct PngImageCleanup {
  void operator()(png_image* image) const { png_image_free(image); }
};

oriel::Expected<std::vector<uint8_t>> decode_rgba(const std::filesystem::path& file,
                                                  uint32_t& width, uint32_t& height) {
  // The simplified API requires a zeroed image with its version set. The unique_ptr calls
  // png_image_free on every return path, including failures.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::unique_ptr<png_image, PngImageCleanup> cleanup(&image);
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    return oriel::fail("cannot read " + file.string() + ": " + image.message);
  }
  // The format is set after the header is read so libpng converts to RGBA. PNG_IMAGE_SIZE depends
  // on it, giving 256*256*4 = 262144 bytes for a valid icon.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows are packed with no padding between them.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return oriel::fail("cannot decode " + file.string() + ": " + image.message);
  }
  width = image.width;
  height = image.height;
  return pixels;
}

}  // namespace

oriel::Expected<std::string> window_icon_source(const std::filesystem::path& png) {
  uint32_t width = 0, height = 0;
  auto pixels = decode_rgba(png, width, height);
  if (!pixels) return oriel::fail(pixels.error());
  if (width != kWindowIconSize || height != kWindowIconSize) {
    return oriel::fail(png.string() + " is " + std::to_string(width) + "x" +
                       std::to_string(height) + ", expected 256x256");
  }

  std::string out = generated_banner("icons/" + png.filename().string());
  out += "#include \"context/generated.h\"\n\nnamespace solvaren::generated {\nnamespace {\n\n";
  out += "// 256 rows top to bottom, 256 pixels a row, bytes red, green, blue, alpha.\n";
  out += "alignas(16) constexpr uint8_t kWindowIconPixels[" + std::to_string(pixels->size()) +
         "] = {" + cpp_byte_list(*pixels, 32) + "};\n\n}  // namespace\n\n";
  out += "oriel::Icon default_window_icon() {\n";
  out += "  return {.rgba = kWindowIconPixels, .width = 256, .height = 256};\n}\n\n";
  out += "}  // namespace solvaren::generated\n";
  return out;
}

}  // namespace solvaren::tools
