/*
 * Holds one shared value per type under a mutex; insert keeps the first value for a type, find
 * gives null when none is held.
 */
#include "core/state_registry.h"

namespace oriel::detail {

bool StateRegistry::insert(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(mutex_);
  return values_.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> StateRegistry::find(std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(type);
  return found == values_.end() ? nullptr : found->second;
}

}  // namespace oriel::detail
