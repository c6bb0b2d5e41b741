#pragma once

#include <filesystem>

namespace oriel::detail {

// The running executable's path as the kernel reports it now; empty when it cannot be read.
std::filesystem::path current_executable_path();

// Starts a new run of `executable` with the same arguments: on POSIX it replaces the process
// and returns only when that failed; on Windows it starts a new process and returns, and the
// caller then ends this one. A failure is reported on standard error.
void restart_current_executable(const std::filesystem::path& executable);

// A restart keeps the process, and so its children: the previous run's server (killed on the
// way out, but not yet collected) and the browser view's helper processes (which end once the
// previous run's connections to them are gone). Nothing of the new run knows them, so this,
// called before the new run starts any child of its own, collects each child the process
// already has whenever it ends, on a thread of its own. A fresh start has none.
void collect_children_of_previous_run();

}  // namespace oriel::detail
