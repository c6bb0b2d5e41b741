// Unpacks an update package (a gzip-compressed tar of the program's folder) into an empty
// folder, refusing every entry that could reach outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "oriel/expected.h"

namespace oriel::update {

struct ExtractLimits {
  uint64_t max_total_bytes = uint64_t{4} << 30;  // sum of the unpacked files' sizes
  uint64_t max_entries = 200'000;
};

// Entry names are relative to the program's folder ("./" prefixes are allowed). Refused:
// absolute names, ".." components, names met twice, names below a symbolic link, symbolic
// links whose target leaves the folder, hard links to anything but a regular file already
// unpacked, and every entry that is not a regular file, folder, or link. Set-user-id,
// set-group-id and sticky bits are dropped; ownership is not restored.
//
// `destination` must be an existing empty folder; on failure it may hold a partial result,
// which the caller discards.
Expected<void> extract_package(std::string_view package, const std::filesystem::path& destination,
                               const ExtractLimits& limits = {});

// The entry name as it will be stored (without "./" prefixes or a trailing "/"), or an
// error when the name is not a plain relative path inside the folder. "" means the folder
// itself.
Expected<std::string> normalise_entry_name(std::string_view name);

// Whether a symbolic link stored at `link_name` with target `target` stays inside the folder:
// the target is relative, climbs with leading ".." no higher than the folder, and has no ".."
// after its first name.
bool link_target_stays_inside(std::string_view link_name, std::string_view target);

}  // namespace oriel::update
