// The port check: kills the processes that hold a socket on the server's port at an address
// that would take the window's requests or keep the server from binding (a leftover server
// with its accepted connections, or a squatter). Clients connected to that port and owners of
// other ports are left alone.
#include <signal.h>
#include <unistd.h>

#include "lib/os/linux/pidfd.h"
#include "lib/os/linux/port_owners.h"
#include "lib/os/os.h"
#include "lib/os/port_holders.h"

namespace solvaren::os {

namespace {

// Sends SIGKILL through a pidfd, after checking that the process behind the pidfd still
// holds one of the sockets: the pid may have been reused since the scan.
void kill_owner(pid_t pid, const std::set<uint64_t>& inodes) {
  int pidfd = open_pidfd(pid);
  if (pidfd < 0) return;
  if (holds_any_socket(pid, inodes)) send_signal_through_pidfd(pidfd, SIGKILL);
  ::close(pidfd);
}

}  // namespace

void free_port(uint16_t port, const std::function<void(uint32_t pid)>& killed) {
  const PortOwners owners = find_port_owners(port);
  const std::vector<uint32_t> pids(owners.pids.begin(), owners.pids.end());
  kill_port_owners(
      pids, [&owners](uint32_t pid) { kill_owner(static_cast<pid_t>(pid), owners.inodes); },
      killed);
}

// Linux needs no loopback exemption for the browser view.
void request_loopback_exemption() {}

}  // namespace solvaren::os
