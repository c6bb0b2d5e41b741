/*
 * Builds the slot operations of `ServerProcess` on `with_slot`, so every read or change of the
 * child record happens under the lock and is refused once the lock is broken.
 */
#include "lib/server_process.h"

namespace solvaren {

ServerProcess::ServerProcess(ServerProcess&& other) noexcept {
  // Only the source is locked; the new object starts with its own unlocked mutex.
  std::lock_guard guard(other.lock_);
  broken_ = other.broken_;
  server_ = std::move(other.server_);
  // Moving out of an optional leaves it engaged, so it is reset to leave the source truly empty.
  other.server_.reset();
}

bool ServerProcess::store(os::ChildProcess child) {
  return with_slot([&](std::optional<os::ChildProcess>& slot) { slot = std::move(child); });
}

std::optional<os::ChildProcess> ServerProcess::take() {
  std::optional<os::ChildProcess> taken;
  with_slot([&](std::optional<os::ChildProcess>& slot) {
    taken = std::move(slot);
    slot.reset();
  });
  return taken;
}

bool ServerProcess::broken() const {
  std::lock_guard guard(lock_);
  return broken_;
}

void stop_server(ServerProcess& state) {
  // The lock is held for the take and the termination only.
  state.with_slot([](std::optional<os::ChildProcess>& slot) {
    if (!slot) return;
    os::ChildProcess server = std::move(*slot);
    slot.reset();
    (void)server.terminate();
    server.close();
  });
}

}  // namespace solvaren
