// The default window icon: a PNG decoded at build time into constant RGBA pixels.
#pragma once

#include <filesystem>
#include <string>

#include "oriel/expected.h"

namespace solvaren::tools {

inline constexpr uint32_t kWindowIconSize = 256;

oriel::Expected<std::string> window_icon_source(const std::filesystem::path& png);

}  // namespace solvaren::tools
