// Writes a generated file, leaving an identical existing file untouched so that nothing that
// depends on it is rebuilt.
#pragma once

#include <filesystem>
#include <string_view>

#include "oriel/expected.h"

namespace solvaren::tools {

oriel::Expected<void> write_if_changed(const std::filesystem::path& path, std::string_view text);
oriel::Expected<std::string> read_file(const std::filesystem::path& path);

}  // namespace solvaren::tools
