/*
 * Keeps a mutex-guarded list of (event, window label, handler) entries. `add` appends even
 * duplicates, `remove` drops the first entry matching both event and handler whatever its window,
 * and `entries` returns a copy so callers can iterate without the lock.
 */
#include "commands/app_listeners.h"

#include <algorithm>

namespace oriel {

void AppListeners::add(std::string event, std::string window_label, uint64_t handler) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{std::move(event), std::move(window_label), handler});
}

bool AppListeners::remove(std::string_view event, uint64_t handler) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.event == event && entry.handler == handler;
  });
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

std::vector<AppListeners::Entry> AppListeners::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace oriel
