// Process file descriptors through the system calls themselves (the C library's header of
// some versions lacks C++ linkage).
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace solvaren::os {

inline int open_pidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

inline int send_signal_through_pidfd(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace solvaren::os
