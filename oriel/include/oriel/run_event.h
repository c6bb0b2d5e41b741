#pragma once

#include <optional>
#include <string>

namespace oriel {

enum class RunEventKind {
  kReady,                 // the loop is ready; windows exist and setup has run
  kWindowCloseRequested,  // window_label says which
  kWindowDestroyed,       // window_label says which
  kExitRequested,         // the last window closed or exit was asked for; exit_code if any
  kExit,                  // the loop has ended; sent once, before the shell's own clean-up
};

struct RunEvent {
  RunEventKind kind;
  std::optional<int> exit_code;
  std::string window_label;
};

}  // namespace oriel
