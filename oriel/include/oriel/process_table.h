// The system's table of processes as /proc shows it: who is whose parent.
#pragma once

#include <sys/types.h>

#include <map>
#include <vector>

namespace oriel {

// Every process in the table with its parent's id, read in one pass.
std::map<pid_t, pid_t> process_parents();

// The ids of the processes whose parent is `parent`, zombies included.
std::vector<pid_t> child_processes(pid_t parent);

}  // namespace oriel
