// The Linux handles of a started child: a pidfd kept beside the pid, so that a signal can
// never reach a recycled pid.
#pragma once

#include <sys/types.h>

#include "lib/os/os.h"

namespace solvaren::os {

struct ChildProcess::Native {
  int pidfd = -1;  // -1 when the kernel gave none; then the process cannot be signalled
};

// Builds the record of a freshly started child and makes sure that it is reaped once it
// ends, without anyone waiting for it on the caller's thread.
ChildProcess adopt_child(pid_t pid);

}  // namespace solvaren::os
