// A thread of our own stack size and name that the caller waits for (the context-building
// thread of the run routine). One implementation per platform, beside the OS layer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace solvaren::os {

// Runs `body` on a new thread with a stack of `stack_bytes` whose system name is `name` (as
// much of it as the system keeps), and waits for it to end. When the thread cannot be
// created, `body` does not run and the error is the system error in its debug form:
// Os { code: N, kind: Kind, message: "..." }.
oriel::Expected<void> run_on_new_thread(std::string_view name, size_t stack_bytes,
                                        const std::function<void()>& body);

// The debug form of a system error, from its code, kind and message.
inline std::string os_error_debug_form(long code, std::string_view kind, std::string_view message) {
  return "Os { code: " + std::to_string(code) + ", kind: " + std::string(kind) + ", message: \"" +
         std::string(message) + "\" }";
}

}  // namespace solvaren::os
