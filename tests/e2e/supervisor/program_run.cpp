/*
 * Runs the built program from a private copy of its folder, then watches its log and stderr, reaps
 * it and closes its window through X11. The constructor lays out the app, tmp and out folders and
 * copies the executable and, optionally, the fixture server. `start` then spawns it with the
 * test's environment plus the configured changes. `wait_exit` and `running` reap it with `waitpid`
 * and cache the exit code in `exit_code_`, which the destructor checks before it kills anything.
 * `close_window` finds the program's viewable top-level windows by `_NET_WM_PID` and sends each
 * one `WM_DELETE_WINDOW`.
 */
#include "program_run.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

// The process's own environment, copied by `start` as the base for the child's.
extern char** environ;

namespace solvaren::e2e {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id a top-level window announces in _NET_WM_PID, or 0.
unsigned long window_pid(Display* display, Window window) {
  // With only_if_exists True an atom that no client has interned comes back as None; then no
  // window can hold the property, so the answer is 0.
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib returns format-32 properties as an array of long, hence reading an unsigned long;
    // anything other than exactly one item leaves 0.
    if (count == 1 && format == 32) pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return pid;
}

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& root, const Options& options)
    : app_dir_(root / options.app_folder),
      tmp_dir_(root / "tmp"),
      out_dir_(root / "out"),
      options_(options) {
  std::filesystem::create_directories(app_dir_);
  std::filesystem::create_directories(tmp_dir_);
  std::filesystem::create_directories(out_dir_);
  std::filesystem::copy_file(SOLVAREN_PROGRAM, app_dir_ / "solvaren");
  if (options_.with_server_folder) {
    std::filesystem::create_directories(app_dir_ / "nextjs-server");
    std::filesystem::copy_file(SOLVAREN_E2E_FIXTURE_SERVER, app_dir_ / "nextjs-server/server.js");
  }
}

ProgramRun::~ProgramRun() {
  // Kills only a started process that has not been reaped yet; `wait_exit` then collects it so no
  // zombie stays behind.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    wait_exit(std::chrono::seconds(10));
  }
}

void ProgramRun::start() {
  // `emplace` never overwrites, so a TMPDIR or SOLVAREN_E2E_OUT given in `options.env` wins: with
  // env {"TMPDIR": "/x"} the program gets /x, not tmp_dir_.
  std::map<std::string, std::optional<std::string>> changes = options_.env;
  changes.emplace("TMPDIR", tmp_dir_.string());
  changes.emplace("SOLVAREN_E2E_OUT", out_dir_.string());

  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // An entry without '=' yields npos, so the whole entry is taken as the name.
    std::string name = text.substr(0, text.find('='));
    if (!changes.contains(name)) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    // A nullopt value adds nothing, and the loop above already dropped the inherited variable, so
    // the variable is removed.
    if (value) env.push_back(name + "=" + *value);
  }
  std::vector<char*> env_pointers;
  // The pointers point into `env`'s strings, which stay alive until `posix_spawn` has copied them.
  for (std::string& entry : env) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);

  std::string program = (app_dir_ / "solvaren").string();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each start truncates stdout and stderr, so the files hold only this run's output.
  posix_spawn_file_actions_addopen(&actions, 1, (out_dir_ / "program.stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out_dir_ / "program.stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
}

std::vector<std::string> ProgramRun::log_lines() const {
  std::vector<std::string> lines;
  std::istringstream in(read_file(log_path()));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string ProgramRun::stderr_text() const {
  return read_file(out_dir_ / "program.stderr");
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
  // A pid can be reaped only once, so the cached code is returned instead of calling `waitpid`
  // again.
  if (exit_code_) return exit_code_;
  eventually(
      [&] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // A signal death maps to 128 plus its number: SIGKILL (9) gives 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      limit);
  return exit_code_;
}

bool ProgramRun::running() {
  if (exit_code_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
  // Only the root's direct children are examined.
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (window_pid(display, children[i]) != static_cast<unsigned long>(pid_) ||
          !XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      // Following the WM_PROTOCOLS convention, l[0] names the protocol and l[1] carries the
      // timestamp.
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

char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  // The last ')' is searched for because the command name in parentheses may itself contain ')' or
  // spaces; the state letter follows ") ". In "12 (a) b) S …" that letter is S.
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

}  // namespace solvaren::e2e
