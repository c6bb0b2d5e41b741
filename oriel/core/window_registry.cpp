/*
 * Keeps the windows in a vector guarded by one mutex that every method locks. Lookups compare
 * labels in order and hand out shared pointers, so a caller's copy outlives removal. take_all
 * leaves the registry empty.
 */
#include "core/window_registry.h"

#include <algorithm>

namespace oriel::detail {

void WindowRegistry::add(std::shared_ptr<Window> window) {
  std::lock_guard lock(mutex_);
  windows_.push_back(std::move(window));
}

bool WindowRegistry::remove(std::string_view label) {
  // Declared before the lock, so the window's last reference may be dropped once the mutex is
  // already released.
  std::shared_ptr<Window> removed;  // released after the lock
  std::lock_guard lock(mutex_);
  // Only the first window with the label is removed.
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const auto& window) { return window->label() == label; });
  if (found != windows_.end()) {
    removed = std::move(*found);
    windows_.erase(found);
  }
  // Answers whether windows remain even when no window had the label.
  return !windows_.empty();
}

std::shared_ptr<Window> WindowRegistry::find(std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (const auto& window : windows_) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Window>> WindowRegistry::all() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

std::vector<std::shared_ptr<Window>> WindowRegistry::take_all() {
  std::lock_guard lock(mutex_);
  return std::exchange(windows_, {});
}

}  // namespace oriel::detail
