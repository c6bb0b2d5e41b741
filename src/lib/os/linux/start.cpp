// Starting child processes with posix_spawn: explicit argument lists, an environment built
// from ours, a working folder and redirected output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "lib/os/linux/child_process.h"
#include "lib/os/linux/os_error.h"
#include "lib/os/linux/program_search.h"
#include "lib/os/os.h"

// The environment of this process, read at each call, so later changes reach the children started
// after them.
extern char** environ;

namespace solvaren::os {

namespace {

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  // Copies every entry at call time; a null environ gives an empty list.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

// Our environment with `extra` added in order; an entry of the same name (compared
// exactly) is replaced.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries = current_environment();
  for (const auto& [name, value] : extra) {
    // Each extra entry first removes any entry of that name and is then appended, so a replaced
    // variable moves to the end, and a name given twice keeps its last value: A=1 then A=2 leaves
    // only A=2.
    std::erase_if(entries, [&name](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// Null-terminated as posix_spawn needs; the pointers are valid only while `texts` lives and is not
// resized.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's two attribute objects, destroyed when the start ends.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // The child starts with no blocked signals and default handlers, whatever ours are.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    // The mask and default settings above take effect only because these flags enable them.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void redirect(int target, int source) {
    // In the child `source` is duplicated onto `target`, so the argument order is the reverse of
    // dup2's.
    posix_spawn_file_actions_adddup2(&actions_, source, target);
  }
  void open(int target, const char* path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, target, path, flags, 0);
  }
  void change_dir(const std::filesystem::path& dir) {
    posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }
  // No descriptor of ours beyond the standard three reaches the child.
  void close_the_rest() { posix_spawn_file_actions_addclosefrom_np(&actions_, 3); }

  // The pid of the started child, or the error number.
  Result<pid_t> spawn(const std::filesystem::path& file, std::vector<std::string> argv,
                      std::vector<std::string> env) {
    // argv and env belong to this call, so the pointers into them remain valid through
    // posix_spawn.
    std::vector<char*> argv_pointers = pointers_to(argv);
    std::vector<char*> env_pointers = pointers_to(env);
    pid_t pid = 0;
    // posix_spawn takes a path rather than searching PATH, hence the find_program step before it;
    // it returns the error number instead of setting errno.
    int error = posix_spawn(&pid, file.c_str(), &actions_, &attributes_, argv_pointers.data(),
                            env_pointers.data());
    if (error != 0) return oriel::fail(os_error_from_errno(error));
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

std::vector<std::string> argument_vector(const std::filesystem::path& program,
                                         const std::vector<std::string>& args) {
  // argv[0] is the program as the caller wrote it, not the resolved path.
  std::vector<std::string> argv{program.native()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

Result<ChildProcess> start(StartSpec spec) {
  // The environment is built first so that a PATH given in extra_env decides the lookup.
  std::vector<std::string> env = child_environment(spec.extra_env);
  std::optional<std::filesystem::path> file = find_program(spec.program, env);
  if (!file) return oriel::fail(OsError{"program not found"});

  SpawnSetup setup;
  // Any other output mode leaves stdout and stderr inherited; stdin is never redirected here.
  if (spec.output == Output::kFiles) {
    setup.redirect(STDOUT_FILENO, spec.stdout_file.native());
    setup.redirect(STDERR_FILENO, spec.stderr_file.native());
  } else if (spec.output == Output::kNullDevice) {
    setup.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    setup.open(STDERR_FILENO, "/dev/null", O_WRONLY);
  }
  if (spec.working_dir) setup.change_dir(*spec.working_dir);
  // File actions run in order in the child, so descriptors from 3 up are closed only after the
  // dup2s, whose sources may lie above 2.
  setup.close_the_rest();

  Result<pid_t> pid = setup.spawn(*file, argument_vector(spec.program, spec.args), std::move(env));
  if (!pid) return oriel::fail(pid.error());
  return adopt_child(*pid);
}

Result<std::string> run_and_capture(const std::filesystem::path& program,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> env = current_environment();
  std::optional<std::filesystem::path> file = find_program(program, env);
  if (!file) return oriel::fail(OsError{"program not found"});

  int pipe_ends[2];
  // O_CLOEXEC keeps both ends out of any other child started meanwhile; the dup2 onto stdout gives
  // this child a copy without that flag.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return oriel::fail(last_os_error());
  File read_end(pipe_ends[0]);
  File write_end(pipe_ends[1]);

  SpawnSetup setup;
  setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  setup.redirect(STDOUT_FILENO, write_end.native());
  setup.open(STDERR_FILENO, "/dev/null", O_WRONLY);
  setup.close_the_rest();
  Result<pid_t> pid = setup.spawn(*file, argument_vector(program, args), std::move(env));
  // Our write end is closed right after the spawn, on failure too; while it stayed open, the read
  // below would never see end of file.
  write_end = File();
  if (!pid) return oriel::fail(pid.error());

  std::string output;
  char buffer[8192];
  // Reads until end of file and retries interrupted reads; another error stops reading and keeps
  // the output so far.
  for (;;) {
    ssize_t count = ::read(read_end.native(), buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  // Reaps the child so it does not linger as a zombie; its exit status is not checked, and the
  // output is returned regardless.
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  return output;
}

}  // namespace solvaren::os
