// One run of the real program for the facilities' end-to-end tests, from a private folder:
//   <root>/app/solvaren, <root>/app/nextjs-server/server.js   the program and the fixture server
//   <root>/bin/xdg-open    a stand-in desktop handler that records what it is given
//   <root>/tmp             the run's TMPDIR
//   <root>/out             reports.jsonl (the page's outcomes), opened.txt, server.pids
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace solvaren::facilities_e2e {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class FacilityRun {
 public:
  explicit FacilityRun(const std::string& scenario);
  ~FacilityRun();  // ends the program and every fixture server it started
  FacilityRun(const FacilityRun&) = delete;
  FacilityRun& operator=(const FacilityRun&) = delete;

  void start();
  pid_t pid() const { return pid_; }
  const std::filesystem::path& out_dir() const { return out_; }

  // The page's report of `step`, once it arrives.
  std::optional<Json> wait_report(const std::string& step,
                                  std::chrono::milliseconds limit = 60s) const;
  bool has_report(const std::string& step) const;
  // What the stand-in handler was given, a line "<argument count>|<first argument>" per run.
  std::vector<std::string> opened() const;
  std::vector<pid_t> server_pids() const;

  std::optional<int> wait_exit(std::chrono::milliseconds limit = 30s);
  bool running();
  // The program's log and the fixture servers' ids, for failure messages.
  std::string diagnostics() const;

 private:
  std::filesystem::path root_, app_, bin_, tmp_, out_;
  std::string scenario_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 30s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(50'000);
  }
  return true;
}

// Whether a process of this id still runs (a zombie does not count).
bool process_alive(pid_t pid);

// X windows through xdotool.
std::string run_command(const std::string& command);
std::vector<std::string> visible_windows_of(pid_t pid);
std::string window_name(const std::string& window);
// Gives `window` the keyboard focus and lets the toolkit settle before input is sent to it.
bool focus_window(const std::string& window);
// The first visible window of `pid` whose name satisfies `wanted`, once there is one.
template <class Wanted>
std::optional<std::string> wait_window(pid_t pid, Wanted wanted,
                                       std::chrono::milliseconds limit = 30s) {
  std::optional<std::string> found;
  eventually(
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
