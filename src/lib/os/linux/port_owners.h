// Which processes own a TCP socket bound locally to exactly 127.0.0.1:<port>.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace solvaren::os {

// The socket inodes in one /proc/net/tcp or /proc/net/tcp6 listing whose local address is
// 127.0.0.1:<port> (in tcp6 as the IPv4-mapped ::ffff:127.0.0.1), in any state.
std::set<uint64_t> loopback_socket_inodes(std::string_view listing, uint16_t port, bool ipv6);

// True when the process holds a descriptor on one of `inodes` (read from /proc/<pid>/fd).
bool process_holds_socket(pid_t pid, const std::set<uint64_t>& inodes);

// The sockets bound to 127.0.0.1:<port> and the processes that hold one of them, each
// process once, in ascending order. Processes whose descriptors we may not read (other
// users') are not seen.
struct PortOwners {
  std::set<uint64_t> inodes;
  std::vector<pid_t> pids;
};
PortOwners find_port_owners(uint16_t port);

}  // namespace solvaren::os
