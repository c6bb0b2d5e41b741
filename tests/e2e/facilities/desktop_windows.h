// The program's X windows through xdotool: finding them by name, focusing them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"

namespace solvaren::facilities_e2e {

// Runs a shell command line and collects its standard output (standard error is dropped).
std::string run_command(const std::string& command);
std::vector<std::string> visible_windows_of(pid_t pid);
std::string window_name(const std::string& window);
// Gives `window` the keyboard focus and lets the toolkit settle before input is sent to it.
bool focus_window(const std::string& window);
// The first visible window of `pid` whose name satisfies `wanted`, once there is one.
template <class Wanted>
std::optional<std::string> wait_window(pid_t pid, Wanted wanted,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::optional<std::string> found;
  test::eventually(
      [&] {
        for (const std::string& window : visible_windows_of(pid)) {
          if (wanted(window_name(window))) {
            found = window;
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

}  // namespace solvaren::facilities_e2e
