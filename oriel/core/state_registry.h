// Managed state: one value per type, shared by every thread.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace oriel::detail {

class StateRegistry {
 public:
  // Keeps `value` unless a value of the same type is already held; says whether it was kept.
  bool insert(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<void> find(std::type_index type) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace oriel::detail
