// One run of the real program from a private copy of its folder, for end-to-end tests:
//   <root>/<app folder>/solvaren                   copy of the built executable
//   <root>/<app folder>/nextjs-server/server.js    the test's fixture server (when given)
//   <root>/<tools folder>   first on the run's PATH, for stand-ins of desktop tools (when named)
//   <root>/tmp    TMPDIR of the run (holds solvaren.log)
//   <root>/out    the program's output and what the fixture server records there: server.pids
//                 (one process id a line) and reports.jsonl (one JSON report a line, each with a
//                 "step" name)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "files.h"

namespace solvaren::test {

class ProgramRun {
 public:
  struct Options {
    std::filesystem::path program;  // copied in as <app folder>/solvaren
    // Copied in as <app folder>/nextjs-server/server.js; without it there is no such folder.
    std::optional<std::filesystem::path> server_script;
    // Copied next to server.js under their own names: the modules it requires.
    std::vector<std::filesystem::path> server_modules;
    std::string app_folder = "app";  // name of the program's folder under the root
    std::string tools_folder;        // name of the folder put first on PATH; empty for none
    // The environment variable that tells the fixture server where <root>/out is.
    std::string out_variable = "SOLVAREN_E2E_OUT";
    // Environment changes on top of ours; a value of nullopt removes the variable.
    std::map<std::string, std::optional<std::string>> env;
  };

  // Prepares the folders under `root`, which must exist; `start` launches.
  ProgramRun(const std::filesystem::path& root, const Options& options);
  // The same under a fresh temporary root that goes away with the run.
  explicit ProgramRun(const Options& options);
  // Kills the program if it still runs, and every fixture server listed in server.pids: a
  // killed program leaves its server behind, which must not keep the port for the next test.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void start();
  pid_t pid() const { return pid_; }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& app_dir() const { return app_dir_; }
  const std::filesystem::path& tmp_dir() const { return tmp_dir_; }
  const std::filesystem::path& out_dir() const { return out_dir_; }
  std::filesystem::path log_path() const { return tmp_dir_ / "solvaren.log"; }
  std::vector<std::string> log_lines() const;
  std::string stderr_text() const;
  std::string output() const;  // the program's standard output and then its standard error
  // For failure messages: the log, what the fixture servers recorded (requests.log,
  // server.pids, reports.jsonl) and the standard error.
  std::string diagnostics() const;

  // Waits until a log line equals `line` or starts with it (prefix true); false at `limit`.
  bool wait_for_log_line(const std::string& line, bool prefix = false,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Waits for the program's end; its exit code (128 + signal when killed), or nothing.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(30));
  bool running();
  // Asks the window manager's way to close the program's window (WM_DELETE_WINDOW).
  bool close_window();

  // The fixture page's report of `step`, once it arrives.
  std::optional<nlohmann::json> wait_report(
      const std::string& step, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  bool has_report(const std::string& step) const;
  std::vector<pid_t> server_pids() const;

 private:
  void prepare();

  std::unique_ptr<TempDir> owned_root_;
  std::filesystem::path root_, app_dir_, tmp_dir_, out_dir_;
  Options options_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Polls `condition` every few milliseconds until it holds or `limit` passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The non-empty lines of `text`.
std::vector<std::string> lines_of(const std::string& text);

// The state letter of /proc/<pid>/stat, or 0 when there is no such process any more.
char process_state(pid_t pid);
// Whether a process of this id still runs (a zombie does not count).
bool process_alive(pid_t pid);

}  // namespace solvaren::test
