// Page listeners of application-level events (register_listener / remove_listener).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace oriel {

class AppListeners {
 public:
  struct Entry {
    std::string event;
    std::string window_label;
    uint64_t handler;
  };
  void add(std::string event, std::string window_label, uint64_t handler);
  // False when no such listener was registered.
  bool remove(std::string_view event, uint64_t handler);
  std::vector<Entry> entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace oriel
