#include "lib/os/port_holders.h"

#include <algorithm>

namespace solvaren::os {
namespace {

// Parent chains longer than this are taken for a loop of reused ids.
constexpr int kMaxTreeDepth = 4096;

// Whether `pid` is `root` or one of its descendants. The chain ends at id 0, at a process
// that is its own parent, and at one whose parent is unknown.
bool in_tree_of(uint32_t pid, uint32_t root, const ParentLookup& parent_of) {
  for (int depth = 0; depth < kMaxTreeDepth && pid != 0; ++depth) {
    if (pid == root) return true;
    const std::optional<uint32_t> parent = parent_of(pid);
    if (!parent || *parent == pid) return false;
    pid = *parent;
  }
  return false;
}

}  // namespace

std::vector<uint32_t> foreign_holders(const std::vector<uint32_t>& holders,
                                      std::optional<uint32_t> server,
                                      const ParentLookup& parent_of) {
  std::vector<uint32_t> foreign;
  for (const uint32_t pid : holders) {
    if (server && in_tree_of(pid, *server, parent_of)) continue;
    if (std::find(foreign.begin(), foreign.end(), pid) == foreign.end()) foreign.push_back(pid);
  }
  return foreign;
}

void kill_port_owners(const std::vector<uint32_t>& pids, const std::function<void(uint32_t)>& kill,
                      const std::function<void(uint32_t pid)>& killed) {
  for (const uint32_t pid : pids) {
    if (pid < kLowestKillablePid) continue;
    kill(pid);
    killed(pid);
  }
}

}  // namespace solvaren::os
