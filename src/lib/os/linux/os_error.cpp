#include "lib/os/linux/os_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace solvaren::os {

OsError os_error_from_errno(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not live in `buffer`.
  std::string message = strerror_r(code, buffer, sizeof buffer);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
    message.pop_back();
  }
  return OsError{message + " (os error " + std::to_string(code) + ")"};
}

OsError last_os_error() {
  return os_error_from_errno(errno);
}

}  // namespace solvaren::os
