// The child-process record. Closing it only closes the pidfd: it neither terminates nor
// waits for the process. On POSIX an ended child stays a zombie until its parent collects
// it, so every started child gets a small reaper thread that waits on its own pidfd and
// collects the exit status whenever the child ends (by itself or after `terminate`). The
// caller's thread never blocks, and no zombie is left behind.
#include "lib/os/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "lib/os/linux/pidfd.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include "lib/os/linux/os_error.h"

namespace solvaren::os {

namespace {

// Waits for the child on a thread of its own. `pidfd` (owned by the thread) may be -1, then
// the pid is waited for instead; it cannot be recycled before it has been collected here.
void start_reaper(pid_t pid, int pidfd) {
  auto reap = [pid, pidfd] {
    siginfo_t info{};
    int result;
    do {
      result = pidfd >= 0 ? ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED)
                          : ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
    } while (result < 0 && errno == EINTR);
    if (pidfd >= 0) ::close(pidfd);
  };
  try {
    std::thread(reap).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is collected by nobody; it stays a zombie until we exit.
    if (pidfd >= 0) ::close(pidfd);
  }
}

}  // namespace

ChildProcess adopt_child(pid_t pid) {
  int pidfd = open_pidfd(pid);
  int reaper_fd = pidfd >= 0 ? ::fcntl(pidfd, F_DUPFD_CLOEXEC, 0) : -1;
  start_reaper(pid, reaper_fd);
  if (pidfd < 0) return ChildProcess(static_cast<uint32_t>(pid), nullptr);
  return ChildProcess(static_cast<uint32_t>(pid), new ChildProcess::Native{pidfd});
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), native_(other.native_) {
  other.pid_ = 0;
  other.native_ = nullptr;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    close();
    pid_ = other.pid_;
    native_ = other.native_;
    other.pid_ = 0;
    other.native_ = nullptr;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  close();
}

Result<void> ChildProcess::terminate() {
  if (native_ == nullptr || native_->pidfd < 0) return oriel::fail(os_error_from_errno(EBADF));
  if (send_signal_through_pidfd(native_->pidfd, SIGKILL) == 0) return {};
  // A process that has already ended (and maybe been collected) counts as terminated.
  if (errno == ESRCH) return {};
  return oriel::fail(last_os_error());
}

void ChildProcess::close() {
  if (native_ != nullptr) {
    if (native_->pidfd >= 0) ::close(native_->pidfd);
    delete native_;
    native_ = nullptr;
  }
}

}  // namespace solvaren::os
