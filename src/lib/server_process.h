// `ServerProcess`: the managed state that holds the running Node.js server. Only main-thread
// code touches it, always under its lock.
#pragma once

#include <exception>
#include <mutex>
#include <optional>

#include "lib/os/os.h"

namespace solvaren {

class ServerProcess {
 public:
  ServerProcess() = default;
  // For registration with the shell only (the state registry takes values by move): moves
  // the flag and the slot over to a fresh lock.
  ServerProcess(ServerProcess&& other) noexcept;
  ServerProcess& operator=(ServerProcess&&) = delete;

  // Runs `body(slot)` under the lock and returns true; returns false without running it when
  // the lock is broken. A panic (or any exception) that leaves `body` breaks the lock for
  // good, so later holders learn that the slot may be in a half-done state.
  template <class Body>
  bool with_slot(Body&& body);

  // Puts the record into the slot; a record already there is closed (not terminated).
  // False when the lock is broken.
  bool store(os::ChildProcess child);
  // Moves the record out, leaving the slot empty. Nothing when empty or when the lock is
  // broken.
  std::optional<os::ChildProcess> take();

  bool broken() const;

 private:
  mutable std::mutex lock_;
  bool broken_ = false;
  std::optional<os::ChildProcess> server_;
};

template <class Body>
bool ServerProcess::with_slot(Body&& body) {
  std::lock_guard guard(lock_);
  if (broken_) return false;
  // Marks the lock broken when `body` unwinds.
  struct BreakOnUnwind {
    bool& broken;
    int exceptions_before = std::uncaught_exceptions();
    ~BreakOnUnwind() {
      if (std::uncaught_exceptions() > exceptions_before) broken = true;
    }
  } breaker{broken_};
  body(server_);
  return true;
}

// Takes the server out of `state` and terminates it with a kill, without waiting; errors
// are ignored and the record is closed. Does nothing when the slot is empty or the lock is
// broken.
void stop_server(ServerProcess& state);

}  // namespace solvaren
