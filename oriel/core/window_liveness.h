// Whether a backend's toolkit window still exists. The window object asks from any thread (a
// navigation request, a query); its toolkit side, released on the main thread, asks once more
// and destroys the window only while it is still open.
#pragma once

#include <mutex>
#include <utility>

namespace oriel::detail {

class WindowLiveness {
 public:
  bool open() const {
    std::lock_guard lock(mutex_);
    return open_;
  }
  // Marks the window closed; true for the one call that finds it still open.
  [[nodiscard]] bool mark_closed() {
    std::lock_guard lock(mutex_);
    return std::exchange(open_, false);
  }

 private:
  mutable std::mutex mutex_;
  bool open_ = true;
};

}  // namespace oriel::detail
