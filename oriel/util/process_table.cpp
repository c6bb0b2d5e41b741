#include "oriel/process_table.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace oriel {
namespace {

// The parent's id from /proc/<pid>/stat, or nothing when the process is gone.
std::optional<pid_t> parent_of(const std::filesystem::path& process_folder) {
  std::ifstream file(process_folder / "stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // "pid (command) state ppid ...": the command may hold spaces and parentheses.
  const auto paren = stat.rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(paren + 1));
  std::string state;
  pid_t parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return parent;
}

}  // namespace

std::map<pid_t, pid_t> process_parents() {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (failure != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    if (const std::optional<pid_t> parent = parent_of(entry.path())) parents[pid] = *parent;
  }
  return parents;
}

std::vector<pid_t> child_processes(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& [pid, its_parent] : process_parents()) {
    if (its_parent == parent) children.push_back(pid);
  }
  return children;
}

}  // namespace oriel
