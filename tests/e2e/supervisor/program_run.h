// One run of the real program from a private copy of its folder, for end-to-end tests:
//   <root>/app/solvaren                   copy of the built executable (folder name optional)
//   <root>/app/nextjs-server/server.js    the test's fixture server (unless left out)
//   <root>/tmp                            TMPDIR of the run (holds solvaren.log)
//   <root>/out                            what the fixture server records
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvaren::e2e {

class ProgramRun {
 public:
  struct Options {
    bool with_server_folder = true;
    std::string app_folder = "app";  // name of the program's folder under the root
    // Environment changes on top of ours; a value of nullopt removes the variable.
    std::map<std::string, std::optional<std::string>> env;
  };

  // Prepares the folders; `start` launches.
  ProgramRun(const std::filesystem::path& root, const Options& options);
  ~ProgramRun();  // kills the program if it still runs
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void start();
  pid_t pid() const { return pid_; }

  const std::filesystem::path& app_dir() const { return app_dir_; }
  const std::filesystem::path& tmp_dir() const { return tmp_dir_; }
  const std::filesystem::path& out_dir() const { return out_dir_; }
  std::filesystem::path log_path() const { return tmp_dir_ / "solvaren.log"; }
  std::vector<std::string> log_lines() const;
  std::string stderr_text() const;

  // Waits until a log line equals `line` or starts with it (prefix true); false at `limit`.
  bool wait_for_log_line(const std::string& line, bool prefix = false,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Waits for the program's end; its exit code (128 + signal when killed), or nothing.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(30));
  bool running();
  // Asks the window manager's way to close the program's window (WM_DELETE_WINDOW).
  bool close_window();

 private:
  std::filesystem::path app_dir_, tmp_dir_, out_dir_;
  Options options_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Polls `condition` every few milliseconds until it holds or `limit` passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(20'000);
  }
  return true;
}

// The state letter of /proc/<pid>/stat, or 0 when there is no such process any more.
char process_state(pid_t pid);

}  // namespace solvaren::e2e
