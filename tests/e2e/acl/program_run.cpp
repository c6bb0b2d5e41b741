/*
 * Runs the program under test in a throwaway directory tree and reads back what it writes there.
 * The constructor makes a fresh temporary root with app, tmp and out beneath it and copies the
 * program and server script into app. start spawns that copy with TMPDIR and ACL_E2E_OUT pointing
 * at tmp and out, and its output going to out/program.out. wait_report and server_pids re-read
 * files in out on each call, and the destructor kills the program and any recorded servers before
 * deleting the root.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace solvaren::acl_e2e {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Blank lines are dropped, so a trailing newline or an empty or missing file adds no entries.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::filesystem::path make_root() {
  // mkdtemp fills in the XXXXXX in place, which is why the pattern is a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "acl-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return std::filesystem::canonical(pattern);
}

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& program,
                       const std::filesystem::path& server_script)
    : root_(make_root()), app_(root_ / "app"), tmp_(root_ / "tmp"), out_(root_ / "out") {
  for (const auto& dir : {app_ / "nextjs-server", tmp_, out_}) {
    std::filesystem::create_directories(dir);
  }
  std::filesystem::copy_file(program, app_ / "solvaren");
  std::filesystem::copy_file(server_script, app_ / "nextjs-server/server.js");
}

ProgramRun::~ProgramRun() {
  // pid_ is not positive when start was never called or the spawn failed.
  if (pid_ > 0 && running()) {
    ::kill(pid_, SIGKILL);
    eventually([this] { return !running(); }, 10s);
  }
  // A killed program leaves its server behind: it must not keep the port for the next test.
  for (pid_t server : server_pids()) ::kill(server, SIGKILL);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void ProgramRun::start() {
  std::vector<std::string> env;
  // Inherited TMPDIR and ACL_E2E_OUT entries are dropped so the values pushed below are the only
  // ones the program sees.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name != "TMPDIR" && name != "ACL_E2E_OUT") env.push_back(text);
  }
  env.push_back("TMPDIR=" + tmp_.string());
  env.push_back("ACL_E2E_OUT=" + out_.string());
  std::vector<char*> env_pointers;
  // These pointers point into env, which must stay alive until posix_spawn has run.
  for (std::string& entry : env) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);

  std::string program = (app_ / "solvaren").string();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (out_ / "program.out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // This runs after the open above, so standard error goes to program.out as well.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env_pointers.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

bool ProgramRun::running() {
  // Once the child has been reaped its exit code is kept, because a second waitpid on the same pid
  // would fail.
  if (exit_code_ || pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // A signal death maps to 128 plus the signal number, for example 137 after SIGKILL.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<Json> ProgramRun::wait_report(const std::string& step,
                                            std::chrono::milliseconds limit) const {
  std::optional<Json> found;
  eventually(
      [&] {
        for (const std::string& line : lines_of(read_file(out_ / "reports.jsonl"))) {
          // Parsing without exceptions turns a half-written last line into a discarded value,
          // which is skipped; the first line with a matching step wins.
          Json report = Json::parse(line, nullptr, false);
          if (report.is_object() && report.value("step", "") == step) {
            found = std::move(report);
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

std::vector<pid_t> ProgramRun::server_pids() const {
  std::vector<pid_t> pids;
  for (const std::string& line : lines_of(read_file(out_ / "server.pids"))) {
    pids.push_back(static_cast<pid_t>(std::stol(line)));
  }
  return pids;
}

std::string ProgramRun::output() const {
  return read_file(out_ / "program.out");
}

bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  // The state letter follows ") ", and rfind is used because the command name in parentheses may
  // itself contain ')'; a zombie (Z) or dead (X) process counts as not alive.
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z' &&
         stat[paren + 2] != 'X';
}

}  // namespace solvaren::acl_e2e
