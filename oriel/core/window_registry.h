// The open windows by label, in creation order; readable from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/window.h"

namespace oriel::detail {

class WindowRegistry {
 public:
  void add(std::shared_ptr<Window> window);
  // Removes the window with this label; says whether any window is left.
  bool remove(std::string_view label);
  std::shared_ptr<Window> find(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> all() const;
  // Empties the registry and hands its windows to the caller.
  std::vector<std::shared_ptr<Window>> take_all();

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace oriel::detail
