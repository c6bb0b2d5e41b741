/*
 * Turns Win32 error codes into OsError text; `last_error` must run right after the failing call,
 * before another call can change the thread's last error.
 */
#include "lib/os/windows/system_error.h"

#include <windows.h>

#include <string>

#include "win32/wide_text.h"

namespace solvaren::os::windows {

OsError system_error(uint32_t code) {
  return OsError{oriel::win32::system_message(code) + " (os error " + std::to_string(code) + ")"};
}

OsError last_error() {
  return system_error(GetLastError());
}

}  // namespace solvaren::os::windows
