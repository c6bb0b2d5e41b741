#pragma once

#include <filesystem>

namespace oriel::detail {

// The running executable's path as the kernel reports it now; empty when it cannot be read.
std::filesystem::path current_executable_path();

// Replaces the process with a new run of `executable` with the same arguments. Returns only
// when that failed (the reason is on standard error).
void restart_current_executable(const std::filesystem::path& executable);

}  // namespace oriel::detail
