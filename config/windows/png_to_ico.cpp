// png_to_ico: wraps one 256 by 256 PNG image into an icon file with a single entry, the form
// in which the resource compiler takes an icon.
//
//   png_to_ico input.png output.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xFFFF));
  put16(out, static_cast<uint16_t>(value >> 16));
}

uint32_t big_endian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_to_ico input.png output.ico\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // The IHDR chunk follows the signature: length, type, width, height.
  if (png.size() < 24 || png.compare(0, signature.size(), signature) != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    std::fprintf(stderr, "png_to_ico: %s is not a PNG image\n", argv[1]);
    return 1;
  }
  if (big_endian32(png, 16) != 256 || big_endian32(png, 20) != 256) {
    std::fprintf(stderr, "png_to_ico: %s is not 256 by 256 pixels\n", argv[1]);
    return 1;
  }

  std::string ico;
  put16(ico, 0);     // reserved
  put16(ico, 1);     // type: icon
  put16(ico, 1);     // one image
  ico.push_back(0);  // width 256
  ico.push_back(0);  // height 256
  ico.push_back(0);  // no palette
  ico.push_back(0);  // reserved
  put16(ico, 1);     // colour planes
  put16(ico, 32);    // bits per pixel
  put32(ico, static_cast<uint32_t>(png.size()));
  put32(ico, 6 + 16);  // the image follows the one directory entry
  ico += png;

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
  return out ? 0 : 1;
}
