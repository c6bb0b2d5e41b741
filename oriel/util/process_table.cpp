/*
 * Walks the numeric entries of /proc as process ids, reads each one's parent from its stat line,
 * and collects them into a parent map that child_processes filters. The table is read afresh on
 * every call, and a process whose stat file cannot be read is left out.
 */
#include "oriel/process_table.h"

#include <dirent.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace oriel {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

}  // namespace

void for_each_process_id(const std::function<void(pid_t)>& visit) {
  // When /proc cannot be opened nothing is visited, so process_parents is empty and
  // child_processes finds no children.
  Dir proc(::opendir("/proc"));
  if (!proc) return;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names that are whole positive numbers count as processes; entries such as "self" or
    // "12a" are skipped.
    if (failure != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    visit(pid);
  }
}

std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // "pid (command) state ppid ...": the command may hold spaces and parentheses.
  const auto paren = stat.rfind(')');
  // State and parent id follow the last ")", so "42 (a) b) S 1 ..." yields state "S" and parent 1.
  if (paren == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(paren + 1));
  std::string state;
  pid_t parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return parent;
}

std::map<pid_t, pid_t> process_parents() {
  std::map<pid_t, pid_t> parents;
  for_each_process_id([&parents](pid_t pid) {
    // A process that exits between listing and reading has no stat file and gets no entry.
    if (const std::optional<pid_t> parent = parent_of(pid)) parents[pid] = *parent;
  });
  return parents;
}

std::vector<pid_t> child_processes(pid_t parent) {
  std::vector<pid_t> children;
  // The map is built once per call, so each child query rereads the whole table.
  for (const auto& [pid, its_parent] : process_parents()) {
    if (its_parent == parent) children.push_back(pid);
  }
  return children;
}

}  // namespace oriel
