// Which processes own a TCP socket on the server's port at an address that matters to us:
// 127.0.0.1 and 0.0.0.0 (tcp), ::ffff:127.0.0.1, ::1 and :: (tcp6). A listener at any of
// them takes the window's requests to localhost:<port> or keeps the server from binding
// 127.0.0.1:<port>.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "lib/os/os.h"

namespace solvaren::os {

struct PortSocket {
  uint64_t inode = 0;
  bool listening = false;
  friend bool operator==(const PortSocket&, const PortSocket&) = default;
};

// The sockets of one /proc/net/tcp (or, with `ipv6`, /proc/net/tcp6) listing whose local
// address is one of those above with port <port>, in any state. Sockets without an owner
// (inode 0: TIME_WAIT, unaccepted connections) are left out.
std::vector<PortSocket> port_sockets(std::string_view listing, uint16_t port, bool ipv6);

// Whether the process holds a descriptor on one of `inodes` (from /proc/<pid>/fd); its
// descriptors are read up to the first such one.
bool holds_any_socket(pid_t pid, const std::set<uint64_t>& inodes);

// The sockets on the port and the processes that hold one of them, each process once, in
// ascending order. Processes whose descriptors we may not read (other users') are not seen.
struct PortOwners {
  std::set<uint64_t> inodes;
  std::vector<pid_t> pids;
};
PortOwners find_port_owners(uint16_t port);

}  // namespace solvaren::os
