// The system's table of processes as /proc shows it: who is whose parent.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace oriel {

// Calls `visit` with the id of every process in the table, in the table's order.
void for_each_process_id(const std::function<void(pid_t)>& visit);

// The parent's id of `pid` (from its /proc/<pid>/stat), or nothing when the process is gone.
std::optional<pid_t> parent_of(pid_t pid);

// Every process in the table with its parent's id, read in one pass.
std::map<pid_t, pid_t> process_parents();

// The ids of the processes whose parent is `parent`, zombies included.
std::vector<pid_t> child_processes(pid_t parent);

}  // namespace oriel
