// What the port check and the watcher decide about the processes that hold the server's port,
// the same on every system: which of them are killed, and which are foreign to the server.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lib/os/os.h"

namespace solvaren::os {

// A process's parent id, or nothing when the process is gone or unknown.
using ParentLookup = std::function<std::optional<uint32_t>(uint32_t pid)>;

// The holders that are neither `server` nor one of its descendants by the chain of
// `parent_of`, each once, in the order of their first appearance. Without a server every
// holder is foreign and no parent is looked up.
std::vector<uint32_t> foreign_holders(const std::vector<uint32_t>& holders,
                                      std::optional<uint32_t> server,
                                      const ParentLookup& parent_of);

// Kills each owner with an id of kLowestKillablePid or more through `kill`, and reports it
// to `killed` right after; lower ids are neither killed nor reported.
void kill_port_owners(const std::vector<uint32_t>& pids, const std::function<void(uint32_t)>& kill,
                      const std::function<void(uint32_t pid)>& killed);

}  // namespace solvaren::os
