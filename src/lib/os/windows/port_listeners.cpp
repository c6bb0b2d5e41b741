// Who listens on the server's port: the system's table of TCP listeners with their owning
// processes, and the process tree from a snapshot.
#include <winsock2.h>
#include <ws2tcpip.h>
// After Windows Sockets:
#include <iphlpapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "lib/os/port_holders.h"
#include "lib/os/windows/port_listeners.h"
#include "lib/os/windows/unique_handle.h"

namespace solvaren::os {
namespace {

// The table of `family`'s TCP listeners with their owners, or nothing when it cannot be read.
std::vector<char> listener_table(ULONG family) {
  std::vector<char> table;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(table.size());
    const DWORD result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE,
                                             family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (result == NO_ERROR) return table;
    if (result != ERROR_INSUFFICIENT_BUFFER) break;
    table.resize(size);
  }
  return {};
}

bool is_port_address_v4(DWORD address) {
  return address == htonl(INADDR_LOOPBACK) || address == htonl(INADDR_ANY);
}

bool is_port_address_v6(const UCHAR (&address)[16]) {
  static constexpr std::array<std::array<UCHAR, 16>, 3> kAddresses = {{
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1},  // ::ffff:127.0.0.1
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},          // ::1
      {},                                                        // ::
  }};
  return std::any_of(kAddresses.begin(), kAddresses.end(), [&address](const auto& wanted) {
    return std::memcmp(wanted.data(), address, wanted.size()) == 0;
  });
}

// Adds the owners of the rows of `bytes` (a `Table` of one family) that listen on `port` (in
// network order) at an address that `matches`.
template <class Table, class Matches>
void add_owners(const std::vector<char>& bytes, u_short port, Matches matches,
                std::vector<uint32_t>& pids) {
  if (bytes.empty()) return;
  const auto* table = reinterpret_cast<const Table*>(bytes.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const auto& row = table->table[i];
    if (static_cast<u_short>(row.dwLocalPort) == port && matches(row)) {
      pids.push_back(row.dwOwningPid);
    }
  }
}

// Each running process's parent, from one snapshot.
std::map<uint32_t, uint32_t> process_parents() {
  std::map<uint32_t, uint32_t> parents;
  windows::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return parents;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    parents[entry.th32ProcessID] = entry.th32ParentProcessID;
  }
  return parents;
}

}  // namespace

std::vector<uint32_t> listening_pids(uint16_t port) {
  std::vector<uint32_t> pids;
  const u_short wanted_port = htons(port);
  add_owners<MIB_TCPTABLE_OWNER_PID>(
      listener_table(AF_INET), wanted_port,
      [](const MIB_TCPROW_OWNER_PID& row) { return is_port_address_v4(row.dwLocalAddr); }, pids);
  add_owners<MIB_TCP6TABLE_OWNER_PID>(
      listener_table(AF_INET6), wanted_port,
      [](const MIB_TCP6ROW_OWNER_PID& row) { return is_port_address_v6(row.ucLocalAddr); }, pids);
  return pids;
}

std::vector<uint32_t> foreign_owners(const std::vector<uint32_t>& listening,
                                     const std::map<uint32_t, uint32_t>& parents,
                                     std::optional<uint32_t> server) {
  std::vector<uint32_t> named;
  for (const uint32_t pid : listening) {
    if (pid != kUnnamedOwner) named.push_back(pid);
  }
  return foreign_holders(named, server, [&parents](uint32_t pid) -> std::optional<uint32_t> {
    const auto parent = parents.find(pid);
    if (parent == parents.end()) return std::nullopt;
    return parent->second;
  });
}

ForeignListeners foreign_listeners(uint16_t port, std::optional<uint32_t> server) {
  ForeignListeners foreign;
  const std::vector<uint32_t> listening = listening_pids(port);
  if (listening.empty()) return foreign;
  // Without a server every named owner is foreign: no snapshot is needed.
  foreign.pids = foreign_owners(
      listening, server ? process_parents() : std::map<uint32_t, uint32_t>{}, server);
  return foreign;
}

}  // namespace solvaren::os
