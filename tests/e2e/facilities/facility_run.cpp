#include "facility_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace solvaren::facilities_e2e {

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
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::filesystem::path make_root() {
  std::string pattern = (std::filesystem::temp_directory_path() / "facilities-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return std::filesystem::canonical(pattern);
}

}  // namespace

FacilityRun::FacilityRun(const std::string& scenario)
    : root_(make_root()),
      app_(root_ / "app"),
      bin_(root_ / "bin"),
      tmp_(root_ / "tmp"),
      out_(root_ / "out"),
      scenario_(scenario) {
  for (const auto& dir : {app_ / "nextjs-server", bin_, tmp_, out_}) {
    std::filesystem::create_directories(dir);
  }
  std::filesystem::copy_file(SOLVAREN_PROGRAM, app_ / "solvaren");
  std::filesystem::copy_file(FACILITIES_E2E_FIXTURE_SERVER, app_ / "nextjs-server/server.js");
  const auto opener = bin_ / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \""
                        << (out_ / "opened.txt").string() << "\"\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
}

FacilityRun::~FacilityRun() {
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    wait_exit(10s);
  }
  // A killed program leaves its server behind: it must not keep the port for the next test.
  for (pid_t server : server_pids()) ::kill(server, SIGKILL);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void FacilityRun::start() {
  const char* path = std::getenv("PATH");
  std::map<std::string, std::string> changes{
      {"TMPDIR", tmp_.string()},
      {"PATH", bin_.string() + ":" + (path ? path : "/usr/bin:/bin")},
      {"FACILITY_OUT", out_.string()},
      {"FACILITY_SCENARIO", scenario_},
  };
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) env.push_back(text);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  std::vector<char*> env_pointers;
  for (std::string& entry : env) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);

  std::string program = (app_ / "solvaren").string();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (out_ / "program.stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out_ / "program.stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
}

bool FacilityRun::has_report(const std::string& step) const {
  for (const std::string& line : lines_of(read_file(out_ / "reports.jsonl"))) {
    Json report = Json::parse(line, nullptr, false);
    if (report.is_object() && report.value("step", "") == step) return true;
  }
  return false;
}

std::optional<Json> FacilityRun::wait_report(const std::string& step,
                                             std::chrono::milliseconds limit) const {
  std::optional<Json> found;
  eventually(
      [&] {
        for (const std::string& line : lines_of(read_file(out_ / "reports.jsonl"))) {
          Json report = Json::parse(line, nullptr, false);
          if (report.is_object() && report.value("step", "") == step) {
            found = report;
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

std::vector<std::string> FacilityRun::opened() const {
  return lines_of(read_file(out_ / "opened.txt"));
}

std::vector<pid_t> FacilityRun::server_pids() const {
  std::vector<pid_t> pids;
  for (const std::string& line : lines_of(read_file(out_ / "server.pids"))) {
    pids.push_back(static_cast<pid_t>(std::stol(line)));
  }
  return pids;
}

std::optional<int> FacilityRun::wait_exit(std::chrono::milliseconds limit) {
  if (exit_code_) return exit_code_;
  eventually([&] { return !running(); }, limit);
  return exit_code_;
}

bool FacilityRun::running() {
  if (exit_code_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::string FacilityRun::diagnostics() const {
  return "\n--- solvaren.log\n" + read_file(tmp_ / "solvaren.log") + "--- server.pids\n" +
         read_file(out_ / "server.pids") + "--- reports\n" + read_file(out_ / "reports.jsonl");
}

bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z' &&
         stat[paren + 2] != 'X';
}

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
  return lines_of(run_command("xdotool search --onlyvisible --pid " + std::to_string(pid)));
}

std::string window_name(const std::string& window) {
  std::string name = run_command("xdotool getwindowname " + window);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

bool focus_window(const std::string& window) {
  bool focused = eventually(
      [&] {
        run_command("xdotool windowfocus " + window);
        std::string focus = run_command("xdotool getwindowfocus");
        while (!focus.empty() && focus.back() == '\n') focus.pop_back();
        return focus == window;
      },
      10s);
  // A window that just appeared may still be laying out its widgets; input sent before that is
  // lost. This pause only orders events, it measures nothing.
  ::usleep(700'000);
  return focused;
}

}  // namespace solvaren::facilities_e2e
