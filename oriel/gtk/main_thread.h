// Getting work onto the GTK main thread.
#pragma once

#include <functional>
#include <thread>

namespace oriel::gtk {

// Queues `task` on the default main context; callable from any thread. A panic inside the
// task ends the process (exit code 101).
void post_to_main(std::function<void()> task);

// The thread that runs the GTK loop (the one that created the backend).
class MainThread {
 public:
  MainThread() : id_(std::this_thread::get_id()) {}
  bool is_current() const { return std::this_thread::get_id() == id_; }

 private:
  std::thread::id id_;
};

}  // namespace oriel::gtk
