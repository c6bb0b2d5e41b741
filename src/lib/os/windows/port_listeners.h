// Who listens on the server's port, from the system's table of TCP listeners and their owners.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "lib/os/os.h"

namespace solvaren::os {

// The owner id that the listener table gives when it names no process. The System Idle
// Process (id 0) owns no socket on Windows; Wine's table gives 0 for every owner.
inline constexpr uint32_t kUnnamedOwner = 0;

// The owners of the TCP listeners on <port> at 127.0.0.1, 0.0.0.0, ::ffff:127.0.0.1, ::1 or
// ::, one entry per listener.
std::vector<uint32_t> listening_pids(uint16_t port);

// The owners in `listening` that are neither `server` nor its descendants by the `parents`
// chain (process id to parent id), each once; unnamed owners cannot be judged and are left
// out.
std::vector<uint32_t> foreign_owners(const std::vector<uint32_t>& listening,
                                     const std::map<uint32_t, uint32_t>& parents,
                                     std::optional<uint32_t> server);

}  // namespace solvaren::os
