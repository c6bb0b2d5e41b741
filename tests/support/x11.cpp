/*
 * Runs X11 checks for tests by starting command-line tools (xdotool, xwininfo, import, convert) as
 * child processes and parsing what they print, plus one direct Xlib call to close a window.
 * run_command is the only path to a child: it spawns without a shell, captures standard output
 * through a pipe, discards standard error, and reports the exit status. The other functions build
 * argument lists for it and turn the text into window ids, names, rectangles or colours. Window
 * ids travel as the decimal strings xdotool prints. No state is kept between calls, and each query
 * starts a fresh process.
 */
#include "x11.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "files.h"

// Passed to posix_spawnp so each child inherits the test's environment, and with it the display
// that the X tools connect to.
extern char** environ;

namespace solvaren::test {

CommandResult run_command(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child except the copy that dup2 places on fd 1. If
  // pipe2 fails, the default result is returned: exit code -1 and empty output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // Diagnostics from the tools are dropped so they never mix into the output that is parsed.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The strings are copied because posix_spawnp takes non-const char*, and the const argument only
  // yields const pointers.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& arg : args) raw.push_back(arg.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  int failure = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  CommandResult result;
  // If the spawn failed, nothing is read or waited for, and exit_code stays -1.
  if (failure == 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      result.output.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1, the same value as a failed spawn.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(pipe_fds[0]);
  return result;
}

namespace {

// Splits on newlines and drops empty lines, so a trailing newline adds no entry: "12\n34\n" gives
// {"12", "34"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

std::optional<int> field(const std::string& text, const std::string& label) {
  // Finds the first "label: number" in the text. For example, "Width: 800" with label "Width"
  // yields 800, and a leading minus sign is accepted.
  std::regex pattern(label + R"(:\s*(-?\d+))");
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return std::nullopt;
  return std::stoi(match[1]);
}

std::optional<Rect> geometry_of(const std::vector<std::string>& xwininfo_args) {
  auto result = run_command(xwininfo_args);
  // Any nonzero status fails the lookup, including the -1 from a failed spawn.
  if (result.exit_code != 0) return std::nullopt;
  auto x = field(result.output, "Absolute upper-left X");
  auto y = field(result.output, "Absolute upper-left Y");
  auto width = field(result.output, "Width");
  auto height = field(result.output, "Height");
  // All four fields must be present, or no rectangle is returned.
  if (!x || !y || !width || !height) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

}  // namespace

std::vector<std::string> windows_of(pid_t pid) {
  // Each output line is one window id. The exit code is ignored, so a search with no match gives
  // an empty list.
  return lines(run_command({"xdotool", "search", "--pid", std::to_string(pid)}).output);
}

std::vector<std::string> visible_windows_of(pid_t pid, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& window :
       lines(run_command({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)})
                 .output)) {
    // This starts one extra xdotool process per candidate window and compares the name exactly,
    // after trailing newlines are removed.
    if (window_name(window) == name) found.push_back(window);
  }
  return found;
}

std::optional<std::string> wait_for_window(pid_t pid, const std::string& name,
                                           std::chrono::milliseconds timeout) {
  std::optional<std::string> window;
  // The lambda stores the first matching window and reports whether one has been found. If none
  // turns up before the timeout, window stays empty and nullopt is returned.
  wait_until(
      [&] {
        auto windows = visible_windows_of(pid, name);
        if (!windows.empty()) window = windows.front();
        return window.has_value();
      },
      timeout);
  return window;
}

std::optional<Rect> window_geometry(const std::string& window) {
  return geometry_of({"xwininfo", "-id", window});
}

std::optional<Rect> root_geometry() {
  return geometry_of({"xwininfo", "-root"});
}

std::string window_name(const std::string& window) {
  std::string name = run_command({"xdotool", "getwindowname", window}).output;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

bool resize_window(const std::string& window, int width, int height) {
  return run_command(
             {"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)})
             .exit_code == 0;
}

bool close_window(const std::string& window) {
  // What a window manager's close button does: a WM_DELETE_WINDOW client message.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The event is zero-initialised, so fields left unset, such as data.l[2..4], are zero.
  XEvent event{};
  event.xclient.type = ClientMessage;
  // std::stoul reads the decimal id string and throws if the string does not start with a number.
  event.xclient.window = static_cast<Window>(std::stoul(window));
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes the receiver read data as longs: l[0] holds the protocol atom and l[1] the
  // timestamp.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the X server delivers the event to the client that created the
  // target window. The result only tells whether the event was sent, not whether the window
  // closed.
  Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  // Flushes the request to the server before the connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

bool screenshot(const std::filesystem::path& file) {
  return run_command({"import", "-window", "root", file.string()}).exit_code == 0;
}

std::optional<Rgb> pixel_at(const std::filesystem::path& image, int x, int y) {
  // For example, x=10 and y=20 give "p{10,20}", the fx reference to the pixel in column 10, row
  // 20.
  const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  // fx channels run from 0 to 1. Scaling by 255 and rounding prints whole numbers such as
  // "255,0,128", which sscanf then reads back.
  auto result = run_command(
      {"convert", image.string(), "-format",
       "%[fx:round(255*" + at + ".r)],%[fx:round(255*" + at + ".g)],%[fx:round(255*" + at + ".b)]",
       "info:"});
  Rgb rgb;
  // A failed tool run and output that does not hold three integers both give nullopt.
  if (result.exit_code != 0 ||
      std::sscanf(result.output.c_str(), "%d,%d,%d", &rgb.red, &rgb.green, &rgb.blue) != 3) {
    return std::nullopt;
  }
  return rgb;
}

}  // namespace solvaren::test
