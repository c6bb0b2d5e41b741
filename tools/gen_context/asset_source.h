// The compiled-in asset table: every file under a folder, Brotli-compressed, in a
// perfect-hash map keyed by "/" and the file's path relative to the folder.
#pragma once

#include <filesystem>
#include <string>

#include "oriel/expected.h"

namespace solvaren::tools {

oriel::Expected<std::string> asset_table_source(const std::filesystem::path& pages_dir);

}  // namespace solvaren::tools
