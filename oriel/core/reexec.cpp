#include "core/reexec.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "oriel/process_table.h"

namespace oriel::detail {
namespace {

// The arguments this process was started with, from the kernel's own record.
std::vector<std::string> current_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  while (start < all.size()) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

std::filesystem::path current_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

void restart_current_executable(const std::filesystem::path& executable) {
  const std::string program = executable.empty() ? "/proc/self/exe" : executable.string();
  std::vector<std::string> arguments = current_arguments();
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
}

void collect_children_of_previous_run() {
  // Without any child (the usual start) there is nothing to look for.
  siginfo_t info{};
  if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;
  for (const pid_t child : child_processes(::getpid())) {
    try {
      std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
      // Without a thread that child stays a zombie until the process ends.
    }
  }
}

}  // namespace oriel::detail
