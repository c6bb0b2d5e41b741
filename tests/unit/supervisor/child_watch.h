// Observing a child process by its pid through /proc, for tests of start and termination.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace solvaren::testing {

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...), or 0 when there is no such
// process (it has ended and been collected).
inline char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

// Waits (at most `limit`) until the process is gone entirely; true when it is.
inline bool wait_until_collected(pid_t pid,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (process_state(pid) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace solvaren::testing
