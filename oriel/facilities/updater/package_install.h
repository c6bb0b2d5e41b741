// Installing a verified update package: unpack it beside the installed folder, then swap.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "updater/package_extract.h"

namespace oriel::update {

// The installed program as it is shipped: its executable, and beside it, in the same folder,
// the companion folders that ship with it. Only a folder laid out like this is the program's
// own; a program found alone in a folder it shares with others is never updated.
struct InstalledProgram {
  std::filesystem::path executable;
  std::vector<std::string> companion_folders;
};

// Replaces the contents of the program's folder (the executable's) with the files of
// `package` (a gzip-compressed tar of the program's folder). Either the folder afterwards holds
// exactly the package's files, or an error is returned and the folder is unchanged. Refuses a
// folder that is not laid out as the program is shipped, and the file system's root and the
// system's shared program folders (/usr/bin and the like), which are never a program's own.
//
// Only call this with a package whose signature has been verified.
Expected<void> install_package(std::string_view package, const InstalledProgram& program,
                               const ExtractLimits& limits = {});

}  // namespace oriel::update
