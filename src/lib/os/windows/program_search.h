// Where a program named without a folder is found.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/os/os.h"

namespace solvaren::os::windows {

// The folders of a PATH value, in order; double quotes group (and are removed), empty
// entries are skipped.
std::vector<std::filesystem::path> split_search_path(std::wstring_view value);

// A program given with a folder is used as it is. A bare name gets ".exe" when it has no
// extension and is looked for in: the folders of `child_path` (when given), the folder of our
// own executable, the system folder, the Windows folder, the folders of our PATH.
// Found nowhere: "program not found".
Result<std::filesystem::path> find_program(const std::filesystem::path& program,
                                           const std::optional<std::wstring>& child_path);

}  // namespace solvaren::os::windows
