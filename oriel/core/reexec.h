#pragma once

#include <filesystem>

namespace oriel::detail {

// The running executable's path as the kernel reports it now; empty when it cannot be read.
std::filesystem::path current_executable_path();

// Starts a new run of `executable` with the same arguments: on POSIX it replaces the process
// and returns only when that failed; on Windows it starts a new process and returns, and the
// caller then ends this one. A failure is reported on standard error.
void restart_current_executable(const std::filesystem::path& executable);

}  // namespace oriel::detail
