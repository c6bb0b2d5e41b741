#include "lib/os/linux/port_owners.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace solvaren::os {

namespace {

// 127.0.0.1 as the kernel prints it: each 32-bit word of the address in host byte order.
uint32_t loopback_word() {
  return htonl(INADDR_LOOPBACK);
}

bool parse_hex(std::string_view text, uint32_t& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:0D80" (tcp) or "0000000000000000FFFF00000100007F:0D80" (tcp6).
bool is_loopback_endpoint(std::string_view endpoint, uint16_t port, bool ipv6) {
  size_t colon = endpoint.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view address = endpoint.substr(0, colon);
  uint32_t parsed_port = 0;
  if (!parse_hex(endpoint.substr(colon + 1), parsed_port) || parsed_port != port) return false;

  if (!ipv6) {
    uint32_t word = 0;
    return address.size() == 8 && parse_hex(address, word) && word == loopback_word();
  }
  // ::ffff:127.0.0.1 as four words: 0, 0, 0x0000ffff in network order, 127.0.0.1.
  const uint32_t expected[4] = {0, 0, htonl(0x0000ffffu), loopback_word()};
  if (address.size() != 32) return false;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = 0;
    if (!parse_hex(address.substr(static_cast<size_t>(i) * 8, 8), word) || word != expected[i]) {
      return false;
    }
  }
  return true;
}

std::string read_whole_file(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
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

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The inode of a "socket:[12345]" link target, or 0.
uint64_t socket_inode(std::string_view target) {
  constexpr std::string_view kPrefix = "socket:[";
  if (!target.starts_with(kPrefix) || !target.ends_with(']')) return 0;
  std::string_view digits = target.substr(kPrefix.size(), target.size() - kPrefix.size() - 1);
  uint64_t inode = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
  return error == std::errc() && end == digits.data() + digits.size() ? inode : 0;
}

}  // namespace

std::set<uint64_t> loopback_socket_inodes(std::string_view listing, uint16_t port, bool ipv6) {
  std::set<uint64_t> inodes;
  std::istringstream lines{std::string(listing)};
  std::string line;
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
    // Sockets in TIME_WAIT and unaccepted connections have no owner (inode 0).
    if (inode != 0 && is_loopback_endpoint(local, port, ipv6)) inodes.insert(inode);
  }
  return inodes;
}

bool process_holds_socket(pid_t pid, const std::set<uint64_t>& inodes) {
  std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  Dir dir(::opendir(fd_dir.c_str()));
  if (!dir) return false;
  int dir_fd = ::dirfd(dir.get());
  char target[64];
  while (dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    ssize_t length = ::readlinkat(dir_fd, entry->d_name, target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) continue;
    uint64_t inode = socket_inode(std::string_view(target, static_cast<size_t>(length)));
    if (inode != 0 && inodes.contains(inode)) return true;
  }
  return false;
}

PortOwners find_port_owners(uint16_t port) {
  PortOwners owners;
  std::set<uint64_t>& inodes = owners.inodes;
  inodes = loopback_socket_inodes(read_whole_file("/proc/net/tcp"), port, false);
  inodes.merge(loopback_socket_inodes(read_whole_file("/proc/net/tcp6"), port, true));
  if (inodes.empty()) return owners;

  Dir proc(::opendir("/proc"));
  if (!proc) return owners;
  while (dirent* entry = ::readdir(proc.get())) {
    pid_t pid = 0;
    std::string_view name = entry->d_name;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    if (process_holds_socket(pid, inodes)) owners.pids.push_back(pid);
  }
  std::sort(owners.pids.begin(), owners.pids.end());
  return owners;
}

}  // namespace solvaren::os
