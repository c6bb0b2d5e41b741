// draw_icon: draws the window icon and writes the files that config/ keeps of it:
// 32x32.png, 128x128.png, 128x128@2x.png (256 by 256, the default window icon), icon.ico.
//
//   draw_icon <config/icons folder>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "icon_drawing.h"
#include "image_files.h"

namespace solvaren::tools {
namespace {

oriel::Expected<void> write_png(const std::filesystem::path& path, uint32_t size) {
  auto png = encode_png(draw_icon(size), size);
  if (!png) return oriel::fail(png.error());
  return write_bytes(path, *png);
}

oriel::Expected<void> write_all(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const std::pair<const char*, uint32_t> pngs[] = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, size] : pngs) {
    if (auto done = write_png(dir / name, size); !done) return done;
  }
  std::vector<IcoImage> images;
  for (uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    auto png = encode_png(draw_icon(size), size);
    if (!png) return oriel::fail(png.error());
    images.push_back({size, std::move(*png)});
  }
  return write_bytes(dir / "icon.ico", encode_ico(images));
}

}  // namespace
}  // namespace solvaren::tools

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icon <icons folder>\n");
    return 2;
  }
  if (auto done = solvaren::tools::write_all(argv[1]); !done) {
    std::fprintf(stderr, "draw_icon: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
