// One run of the real program from a private folder, for the access-control end-to-end test:
//   <root>/app/solvaren, <root>/app/nextjs-server/server.js   the program and the fixture server
//   <root>/tmp   the run's TMPDIR
//   <root>/out   reports.jsonl (the pages' outcomes), server.pids, the program's output
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace solvaren::acl_e2e {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class ProgramRun {
 public:
  ProgramRun(const std::filesystem::path& program, const std::filesystem::path& server_script);
  ~ProgramRun();  // ends the program and every fixture server it started
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void start();
  bool running();
  // The report of `step`, once it arrives.
  std::optional<Json> wait_report(const std::string& step,
                                  std::chrono::milliseconds limit = 60s) const;
  std::vector<pid_t> server_pids() const;
  std::string output() const;  // the program's standard output and error

 private:
  std::filesystem::path root_, app_, tmp_, out_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Whether a process of this id still runs (a zombie does not count).
bool process_alive(pid_t pid);

}  // namespace solvaren::acl_e2e
