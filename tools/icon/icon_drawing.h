// The window icon's picture, drawn from shapes: on opaque white, a flat blue pictogram of a
// large person (head and shoulders) on the left, a smaller person in front of it at the lower
// right behind a white outline, and a balance scale above the smaller person.
#pragma once

#include <cstdint>
#include <vector>

namespace solvaren::tools {

inline constexpr uint8_t kIconBlue[3] = {8, 115, 197};

// RGBA pixels, rows top to bottom, `size` by `size`, every alpha 255; edges are smoothed by
// sampling each pixel on a grid.
std::vector<uint8_t> draw_icon(uint32_t size);

}  // namespace solvaren::tools
