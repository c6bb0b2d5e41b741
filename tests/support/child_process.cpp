/*
 * Starts a program as a child process with posix_spawn and tracks it until it exits. The
 * environment is the parent's, minus the names in unset_environment, plus the overrides in
 * environment; stdin reads /dev/null, and stdout and stderr are truncated into the given files.
 * wait_for_exit polls for the exit, kill sends SIGKILL and reaps the child, and the destructor
 * kills a child not yet seen to exit. A death by signal is reported shell-style as 128 plus the
 * signal number, so SIGKILL gives 137.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace solvaren::test {

std::optional<ChildProcess> ChildProcess::start(const Options& options) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    // Entries without '=' are dropped. The split is at the first '=', so a value can contain '='.
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Names are removed before the overrides are applied, so a name that is both removed and set
  // ends up set.
  for (const auto& name : options.unset_environment) environment.erase(name);
  for (const auto& [name, value] : options.environment) environment[name] = value;
  std::vector<std::string> env_text;
  for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp and argv point into env_text and args, which must stay alive until posix_spawn returns.
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> args{options.program.string()};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, options.stdout_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, options.stderr_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so options.program needs a path that resolves on its own.
  int failure = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return std::nullopt;
  return ChildProcess(pid);
}

// The moved-from object keeps pid -1, so its destructor kills nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_code_(other.exit_code_) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exit_code_) kill();
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The exit code is cached, so later calls return it without calling waitpid again.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Checks for the exit every 50 ms until the deadline passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ChildProcess::kill() {
  if (pid_ <= 0 || exit_code_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  exit_code_ = 128 + SIGKILL;
}

}  // namespace solvaren::test
