#include "desktop_windows.h"

#include <unistd.h>

#include <cstdio>

namespace solvaren::facilities_e2e {

std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  ::pclose(pipe);
  return output;
}

std::vector<std::string> visible_windows_of(pid_t pid) {
  return test::lines_of(run_command("xdotool search --onlyvisible --pid " + std::to_string(pid)));
}

std::string window_name(const std::string& window) {
  std::string name = run_command("xdotool getwindowname " + window);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

bool focus_window(const std::string& window) {
  bool focused = test::eventually(
      [&] {
        run_command("xdotool windowfocus " + window);
        std::string focus = run_command("xdotool getwindowfocus");
        while (!focus.empty() && focus.back() == '\n') focus.pop_back();
        return focus == window;
      },
      std::chrono::seconds(10));
  // A window that just appeared may still be laying out its widgets; input sent before that is
  // lost. This pause only orders events, it measures nothing.
  ::usleep(700'000);
  return focused;
}

}  // namespace solvaren::facilities_e2e
