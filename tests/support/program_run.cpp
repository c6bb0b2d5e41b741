/*
 * Prepares a private copy of the program's folder, launches the program with a rewritten
 * environment and its output sent to files, and observes it through its log, the fixture server's
 * files and its X11 window. Both constructors set the paths and call prepare(). start() comes
 * after that, and running() reaps the child and caches the exit code that wait_exit() and the
 * destructor rely on. The polling readers re-read their files on every try.
 */
#include "program_run.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "files.h"

extern char** environ;

namespace solvaren::test {

namespace {

// The process id a top-level window announces in _NET_WM_PID, or 0.
unsigned long window_pid(Display* display, Window window) {
  // With only_if_exists set to True, None means no client has created the atom, so no window can
  // carry it.
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  // Asks for one CARDINAL item. For format 32, Xlib returns items as C longs, hence the unsigned
  // long read.
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (count == 1 && format == 32) pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return pid;
}

int exit_code_of(int status) {
  // A normal exit gives its own code. A signal gives 128 plus its number, for example SIGKILL (9)
  // gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& root, const Options& options)
    : root_(root),
      app_dir_(root / options.app_folder),
      tmp_dir_(root / "tmp"),
      out_dir_(root / "out"),
      options_(options) {
  prepare();
}

ProgramRun::ProgramRun(const Options& options)
    : owned_root_(std::make_unique<TempDir>()),
      root_(std::filesystem::canonical(owned_root_->path())),
      app_dir_(root_ / options.app_folder),
      tmp_dir_(root_ / "tmp"),
      out_dir_(root_ / "out"),
      options_(options) {
  prepare();
}

void ProgramRun::prepare() {
  for (const auto& dir : {app_dir_, tmp_dir_, out_dir_}) std::filesystem::create_directories(dir);
  copy_program(options_.program, app_dir_ / "solvaren");
  if (options_.server_script) {
    std::filesystem::create_directories(app_dir_ / "nextjs-server");
    std::filesystem::copy_file(*options_.server_script, app_dir_ / "nextjs-server/server.js");
    for (const auto& module : options_.server_modules) {
      std::filesystem::copy_file(module, app_dir_ / "nextjs-server" / module.filename());
    }
  }
  if (!options_.tools_folder.empty()) {
    std::filesystem::create_directories(root_ / options_.tools_folder);
  }
}

// Waits up to 10 seconds after SIGKILL so the child is reaped. The server ids come from
// server.pids as written by the fixture server.
ProgramRun::~ProgramRun() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait_exit(std::chrono::seconds(10));
  }
  for (pid_t server : server_pids()) ::kill(server, SIGKILL);
}

void ProgramRun::start() {
  // emplace does not replace existing entries, so a variable the caller set in env, including a
  // nullopt removal, wins over TMPDIR, the out variable and PATH.
  std::map<std::string, std::optional<std::string>> changes = options_.env;
  changes.emplace("TMPDIR", tmp_dir_.string());
  changes.emplace(options_.out_variable, out_dir_.string());
  if (!options_.tools_folder.empty()) {
    const char* path = std::getenv("PATH");
    // The tools folder goes before the inherited PATH, or before /usr/bin:/bin when PATH is unset.
    // For example, tools_folder "bin" with PATH unset gives "<root>/bin:/usr/bin:/bin".
    changes.emplace(
        "PATH", (root_ / options_.tools_folder).string() + ":" + (path ? path : "/usr/bin:/bin"));
  }

  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // Inherited entries whose name is in changes are dropped. As a result, nullopt removes the
    // variable and any other value replaces it instead of appearing twice.
    if (!changes.contains(text.substr(0, text.find('=')))) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  std::vector<char*> env_pointers;
  // These pointers point into env's strings, which must stay alive until posix_spawn has run; both
  // last to the end of start.
  for (std::string& entry : env) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);

  std::string program = (app_dir_ / "solvaren").string();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptors 1 and 2 are opened, created or truncated, in out_dir_, where output()
  // and diagnostics() read them.
  posix_spawn_file_actions_addopen(&actions, 1, (out_dir_ / "program.stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out_dir_ / "program.stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // After a failed spawn pid_ is -1, which running() treats as not running, so exit_code_ stays
  // empty.
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env_pointers.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

std::vector<std::string> ProgramRun::log_lines() const {
  std::vector<std::string> lines;
  std::istringstream in(read_file(log_path()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ProgramRun::stderr_text() const {
  return read_file(out_dir_ / "program.stderr");
}

std::string ProgramRun::output() const {
  return read_file(out_dir_ / "program.stdout") + read_file(out_dir_ / "program.stderr");
}

std::string ProgramRun::diagnostics() const {
  std::string text = "\n--- solvaren.log\n" + read_file(log_path());
  for (const char* name : {"requests.log", "server.pids", "reports.jsonl"}) {
    text += std::string("--- ") + name + "\n" + read_file(out_dir_ / name);
  }
  return text + "--- stderr\n" + stderr_text();
}

bool ProgramRun::wait_for_log_line(const std::string& wanted, bool prefix,
                                   std::chrono::milliseconds limit) const {
  return eventually(
      [&] {
        for (const std::string& line : log_lines()) {
          if (prefix ? line.starts_with(wanted) : line == wanted) return true;
        }
        return false;
      },
      limit);
}

std::optional<int> ProgramRun::wait_exit(std::chrono::milliseconds limit) {
  // The result of eventually is ignored. The returned code is empty when the program still runs at
  // limit or never started.
  eventually([&] { return !running(); }, limit);
  return exit_code_;
}

bool ProgramRun::running() {
  // Once the child is reaped, the cached code answers, because waitpid cannot report the same
  // child twice.
  if (exit_code_ || pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_code_ = exit_code_of(status);
    return false;
  }
  return true;
}

bool ProgramRun::close_window() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned int count = 0;
  bool sent = false;
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // Only direct children of the root window are searched. Every mapped one whose _NET_WM_PID
      // equals the child's pid gets the message.
      if (window_pid(display, children[i]) != static_cast<unsigned long>(pid_) ||
          !XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is the standard request for a
      // client to close that window.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(delete_window);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      sent = true;
    }
    if (children != nullptr) XFree(children);
  }
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

bool ProgramRun::has_report(const std::string& step) const {
  for (const std::string& line : lines_of(read_file(out_dir_ / "reports.jsonl"))) {
    // With exceptions off, parse returns a discarded value for a bad or partial line. is_object
    // rejects that value, so such lines are skipped.
    nlohmann::json report = nlohmann::json::parse(line, nullptr, false);
    if (report.is_object() && report.value("step", "") == step) return true;
  }
  return false;
}

std::optional<nlohmann::json> ProgramRun::wait_report(const std::string& step,
                                                      std::chrono::milliseconds limit) const {
  std::optional<nlohmann::json> found;
  eventually(
      [&] {
        for (const std::string& line : lines_of(read_file(out_dir_ / "reports.jsonl"))) {
          nlohmann::json report = nlohmann::json::parse(line, nullptr, false);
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
  for (const std::string& line : lines_of(read_file(out_dir_ / "server.pids"))) {
    pids.push_back(static_cast<pid_t>(std::stol(line)));
  }
  return pids;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  // The command name in parentheses may itself hold spaces and parentheses, so the last ')' is
  // used. The state letter is two characters after it: "1234 (a b) S 1" gives 'S'.
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

bool process_alive(pid_t pid) {
  const char state = process_state(pid);
  // No process (0), a zombie ('Z') or a dead one ('X') counts as not alive.
  return state != 0 && state != 'Z' && state != 'X';
}

}  // namespace solvaren::test
