// The one way our code is entered from a toolkit callback (a GLib signal, a window
// procedure, a queued main-thread task).
#pragma once

#include <exception>
#include <string>

#include "oriel/panic.h"

namespace oriel::detail {

// Runs `body`. A panic ends the process with exit code 101; so does any other exception,
// which must not unwind through the toolkit's C frames.
template <class F>
void guarded(F&& body) {
  run_or_exit_on_panic([&] {
    try {
      body();
    } catch (const std::exception& error) {
      panic(std::string("unexpected exception in an event handler: ") + error.what());
    }
  });
}

}  // namespace oriel::detail
