// Getting work onto the thread that runs the message loop: tasks wait in a queue, and a
// message to a message-only window of that thread runs them (so they also run while a
// modal loop, such as moving or resizing a window, has the thread).
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "oriel/expected.h"

namespace oriel::win32 {

class MainThreadQueue {
 public:
  // Made on the thread that will run the loop.
  static Expected<std::shared_ptr<MainThreadQueue>> create();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread. A panic inside the task ends the process (exit code 101).
  void post(std::function<void()> task);
  bool is_current() const { return GetCurrentThreadId() == thread_id_; }

 private:
  MainThreadQueue() = default;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();

  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::mutex mutex_;  // guards tasks_
  std::deque<std::function<void()>> tasks_;
};

}  // namespace oriel::win32
