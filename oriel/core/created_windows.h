// The windows a backend has created, held weakly: the shell core owns them, and shutting the
// backend down destroys whatever is still open.
#pragma once

#include <memory>
#include <vector>

#include "oriel/expected.h"
#include "oriel/window.h"

namespace oriel::detail {

template <class ShellWindow>
class CreatedWindows {
 public:
  // Remembers a newly created window and hands it on as the shell's window.
  Expected<std::shared_ptr<Window>> keep(Expected<std::shared_ptr<ShellWindow>> window) {
    if (!window) return fail(window.error());
    windows_.push_back(*window);
    return std::shared_ptr<Window>(std::move(*window));
  }

  // Destroys every window that is still open, without run events.
  void destroy_all_silently() {
    for (auto& weak : windows_) {
      if (auto window = weak.lock()) window->destroy_silently();
    }
    windows_.clear();
  }

 private:
  std::vector<std::weak_ptr<ShellWindow>> windows_;
};

}  // namespace oriel::detail
