// Starting the program under test as a child process and waiting for it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvaren::test {

class ChildProcess {
 public:
  struct Options {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;  // set on top of the inherited one
    std::vector<std::string> unset_environment;      // removed from the inherited one
    std::filesystem::path stdout_file = "/dev/null";
    std::filesystem::path stderr_file = "/dev/null";
  };
  // Nothing when the program could not be started.
  static std::optional<ChildProcess> start(const Options& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();  // kills and reaps a child that is still running

  pid_t pid() const { return pid_; }
  // The exit code, or nothing if the child is still running at the deadline (or died of a
  // signal, reported as 128 + signal number).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  void kill();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace solvaren::test
