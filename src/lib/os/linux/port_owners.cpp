/*
 * Reads the kernel's TCP socket tables under /proc/net and keeps the sockets whose local endpoint
 * is the port at one of the watched addresses. It then maps their inodes to the processes that
 * hold them by reading each process's descriptor links under /proc/<pid>/fd. find_port_owners and
 * foreign_listeners both start from read_port_sockets and pass the inode set to socket_holders,
 * which visits every process id. find_port_owners needs only one socket per process;
 * foreign_listeners records every held listener so it can count those that no visible process
 * holds. A file that cannot be read counts as empty and yields no sockets.
 */
#include "lib/os/linux/port_owners.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "lib/os/port_holders.h"
#include "oriel/process_table.h"

namespace solvaren::os {

namespace {

// The state column value that marks a socket as listening; any other state gives listening =
// false.
constexpr std::string_view kListenState = "0A";

bool parse_hex(std::string_view text, uint32_t& value) {
  // The whole text must be consumed: "1F" gives 31, but "1F:" or an empty text fails, and a value
  // wider than 32 bits fails as out of range.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// The kernel prints an address as its 32-bit words, each in host byte order.
using Ipv4Words = std::array<uint32_t, 1>;
using Ipv6Words = std::array<uint32_t, 4>;

constexpr uint32_t kLoopback = INADDR_LOOPBACK;  // 127.0.0.1

// Each entry is the one word the kernel prints, built with htonl so that it equals the hex word
// parsed from the table.
const std::array<Ipv4Words, 2>& ipv4_addresses() {
  static const std::array<Ipv4Words, 2> addresses = {{
      {htonl(kLoopback)},  // 127.0.0.1
      {0},                 // 0.0.0.0
  }};
  return addresses;
}

const std::array<Ipv6Words, 3>& ipv6_addresses() {
  // The tcp6 form: four such words per address, each built with htonl in the same way.
  static const std::array<Ipv6Words, 3> addresses = {{
      {0, 0, htonl(0x0000ffffu), htonl(kLoopback)},  // ::ffff:127.0.0.1
      {0, 0, 0, htonl(1)},                           // ::1
      {0, 0, 0, 0},                                  // ::
  }};
  return addresses;
}

template <size_t N>
bool words_of(std::string_view hex, std::array<uint32_t, N>& words) {
  // The length must be exactly N*8 hex digits, so an ipv4 address needs 8 digits and an ipv6 one
  // 32; anything else never matches.
  if (hex.size() != N * 8) return false;
  for (size_t i = 0; i < N; ++i) {
    if (!parse_hex(hex.substr(i * 8, 8), words[i])) return false;
  }
  return true;
}

template <size_t N, size_t M>
bool is_one_of(std::string_view hex, const std::array<std::array<uint32_t, N>, M>& addresses) {
  std::array<uint32_t, N> words{};
  // True only when the address parses and equals a listed address word for word; a malformed
  // address is never a match.
  return words_of(hex, words) &&
         std::find(addresses.begin(), addresses.end(), words) != addresses.end();
}

// "0100007F:0D80" (tcp) or "00000000000000000000000001000000:0D80" (tcp6).
bool is_port_endpoint(std::string_view endpoint, uint16_t port, bool ipv6) {
  size_t colon = endpoint.find(':');
  if (colon == std::string_view::npos) return false;
  uint32_t parsed_port = 0;
  // The port part must parse as hex and equal `port`, so a row for another port is dropped before
  // its address is looked at.
  if (!parse_hex(endpoint.substr(colon + 1), parsed_port) || parsed_port != port) return false;
  std::string_view address = endpoint.substr(0, colon);
  return ipv6 ? is_one_of(address, ipv6_addresses()) : is_one_of(address, ipv4_addresses());
}

// Reads the file whole and retries reads interrupted by a signal; an unopenable file gives an
// empty text, and another read error ends with what was read so far.
std::string read_whole_file(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[16384];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

// Closes the directory stream when the owning Dir goes out of scope, on early returns as well.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The inode of a "socket:[12345]" link target, or 0.
uint64_t socket_inode(std::string_view target) {
  constexpr std::string_view kPrefix = "socket:[";
  // Example: "socket:[12345]" gives 12345, while "pipe:[7]" or "socket:[]" give 0 (empty digits
  // fail from_chars).
  if (!target.starts_with(kPrefix) || !target.ends_with(']')) return 0;
  std::string_view digits = target.substr(kPrefix.size(), target.size() - kPrefix.size() - 1);
  uint64_t inode = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
  return error == std::errc() && end == digits.data() + digits.size() ? inode : 0;
}

std::vector<PortSocket> read_port_sockets(uint16_t port) {
  // IPv4 sockets come first, then IPv6 ones, in one list; either table may contribute nothing.
  std::vector<PortSocket> sockets = port_sockets(read_whole_file("/proc/net/tcp"), port, false);
  std::vector<PortSocket> ipv6 = port_sockets(read_whole_file("/proc/net/tcp6"), port, true);
  sockets.insert(sockets.end(), ipv6.begin(), ipv6.end());
  return sockets;
}

// How far a process's descriptors are read: up to the first socket of the set, or all.
enum class HeldScan { kFirst, kAll };

// The socket inodes of `inodes` that the process holds a descriptor on (from /proc/<pid>/fd).
std::set<uint64_t> sockets_held(pid_t pid, const std::set<uint64_t>& inodes, HeldScan scan) {
  std::set<uint64_t> held;
  std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  Dir dir(::opendir(fd_dir.c_str()));
  // A process that has exited, or whose descriptors may not be read, fails opendir and counts as
  // holding nothing.
  if (!dir) return held;
  int dir_fd = ::dirfd(dir.get());
  char target[64];
  while (dirent* entry = ::readdir(dir.get())) {
    // Skips "." and ".."; the remaining entries are descriptor numbers.
    if (entry->d_name[0] == '.') continue;
    ssize_t length = ::readlinkat(dir_fd, entry->d_name, target, sizeof target);
    // readlinkat adds no terminator, so the returned length is used; a target that fills all 64
    // bytes may be cut short and is skipped, as is a failed read, such as a descriptor closed
    // meanwhile.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) continue;
    uint64_t inode = socket_inode(std::string_view(target, static_cast<size_t>(length)));
    if (inode == 0 || !inodes.contains(inode)) continue;
    held.insert(inode);
    // kFirst stops at the first match, which is enough to answer whether any is held.
    if (scan == HeldScan::kFirst) break;
  }
  return held;
}

// The processes that hold a descriptor on one of `inodes`, in ascending order, each with the
// inodes it holds as `scan` reads them.
std::map<pid_t, std::set<uint64_t>> socket_holders(const std::set<uint64_t>& inodes,
                                                   HeldScan scan) {
  std::map<pid_t, std::set<uint64_t>> holders;
  // Visits every process id; those holding none of the inodes are left out, and the map keeps the
  // result in pid order.
  oriel::for_each_process_id([&](pid_t pid) {
    std::set<uint64_t> held = sockets_held(pid, inodes, scan);
    if (!held.empty()) holders.emplace(pid, std::move(held));
  });
  return holders;
}

// The parent's id in the form the shared ownership rules ask for it.
std::optional<uint32_t> parent_id(uint32_t pid) {
  // No known parent gives nothing; otherwise the pid is converted to the unsigned form.
  const std::optional<pid_t> parent = oriel::parent_of(static_cast<pid_t>(pid));
  if (!parent) return std::nullopt;
  return static_cast<uint32_t>(*parent);
}

}  // namespace

std::vector<PortSocket> port_sockets(std::string_view listing, uint16_t port, bool ipv6) {
  std::vector<PortSocket> sockets;
  std::istringstream lines{std::string(listing)};
  std::string line;
  // The first line holds column titles. Each later row is read field by field up to the inode, the
  // tenth field; a short row or a non-numeric inode skips the row.
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    uint64_t inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    if (inode != 0 && is_port_endpoint(local, port, ipv6)) {
      sockets.push_back(PortSocket{inode, state == kListenState});
    }
  }
  return sockets;
}

bool holds_any_socket(pid_t pid, const std::set<uint64_t>& inodes) {
  return !sockets_held(pid, inodes, HeldScan::kFirst).empty();
}

PortOwners find_port_owners(uint16_t port) {
  PortOwners owners;
  for (const PortSocket& socket : read_port_sockets(port)) owners.inodes.insert(socket.inode);
  // With no socket on the port, the walk over all processes is skipped.
  if (owners.inodes.empty()) return owners;
  // kFirst suffices: a pid is listed once, however many of the sockets it holds.
  for (const auto& [pid, held] : socket_holders(owners.inodes, HeldScan::kFirst)) {
    owners.pids.push_back(pid);
  }
  return owners;
}

ForeignListeners foreign_listeners(uint16_t port, std::optional<uint32_t> server) {
  ForeignListeners foreign;
  std::set<uint64_t> listeners;
  for (const PortSocket& socket : read_port_sockets(port)) {
    // Only listening sockets count here, unlike in find_port_owners.
    if (socket.listening) listeners.insert(socket.inode);
  }
  if (listeners.empty()) return foreign;

  std::vector<uint32_t> holders;
  std::set<uint64_t> seen;
  // kAll gathers every listener inode each holder has, so `seen` covers all the listeners that any
  // visible process holds.
  for (const auto& [pid, held] : socket_holders(listeners, HeldScan::kAll)) {
    holders.push_back(static_cast<uint32_t>(pid));
    seen.insert(held.begin(), held.end());
  }
  // The choice of which holders are foreign is left to foreign_holders, given the server's pid and
  // parent_id for parent lookups.
  foreign.pids = foreign_holders(holders, server, parent_id);
  for (uint64_t inode : listeners) {
    // A listener that no visible process holds is counted in unseen: listeners {7, 9} with seen
    // {7} give unseen 1.
    if (!seen.contains(inode)) ++foreign.unseen;
  }
  return foreign;
}

}  // namespace solvaren::os
