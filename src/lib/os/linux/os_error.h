// Turns an errno value into the error form the log shows.
#pragma once

#include "lib/os/os.h"

namespace solvaren::os {

// The system's message for `code` without trailing white space, then " (os error N)".
OsError os_error_from_errno(int code);
// The same for the calling thread's current errno.
OsError last_os_error();

}  // namespace solvaren::os
