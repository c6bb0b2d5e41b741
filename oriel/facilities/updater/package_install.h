// Installing a verified update package: unpack it beside the installed folder, then swap.
#pragma once

#include <filesystem>
#include <string_view>

#include "oriel/expected.h"
#include "updater/package_extract.h"

namespace oriel::update {

// Replaces the contents of `installed_folder` with the files of `package` (a gzip-compressed
// tar of the program's folder). Either the folder afterwards holds exactly the package's
// files, or an error is returned and the folder is unchanged. Refuses the file system's root
// and the system's shared program folders (/usr/bin and the like), which are never a
// program's own folder.
//
// Only call this with a package whose signature has been verified.
Expected<void> install_package(std::string_view package,
                               const std::filesystem::path& installed_folder,
                               const ExtractLimits& limits = {});

}  // namespace oriel::update
