// Error descriptions as the log shows them: the system's message text and its code.
#pragma once

#include <cstdint>

#include "lib/os/os.h"

namespace solvaren::os::windows {

// The message of `code` without trailing white space, then " (os error <code>)".
OsError system_error(uint32_t code);
// The same for the calling thread's last error.
OsError last_error();

}  // namespace solvaren::os::windows
