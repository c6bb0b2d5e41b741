// Looking at the X display from outside, with the standard X tools.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace solvaren::test {

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output
};
// Runs a program with an argument list (no shell) and collects its standard output.
CommandResult run_command(const std::vector<std::string>& argv);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct Rgb {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Visible top-level windows of process `pid` whose name is exactly `name`.
std::vector<std::string> visible_windows_of(pid_t pid, const std::string& name);
// Every window (mapped or not) that process `pid` has put on the display.
std::vector<std::string> windows_of(pid_t pid);
std::optional<std::string> wait_for_window(pid_t pid, const std::string& name,
                                           std::chrono::milliseconds timeout);
std::optional<Rect> window_geometry(const std::string& window);
std::optional<Rect> root_geometry();
std::string window_name(const std::string& window);
bool resize_window(const std::string& window, int width, int height);
// Asks the window to close, as a window manager's close button does.
bool close_window(const std::string& window);
// Screenshot of the whole screen (PNG).
bool screenshot(const std::filesystem::path& file);
std::optional<Rgb> pixel_at(const std::filesystem::path& image, int x, int y);

}  // namespace solvaren::test
