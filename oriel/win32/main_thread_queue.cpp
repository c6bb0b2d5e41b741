/*
 * Moves work onto the thread that created the queue. post appends to a mutex-guarded deque from
 * any thread and posts a private message to a message-only window, and that window's procedure
 * drains the deque on the owning thread. The queue's raw pointer sits in the window's user data
 * from create until the destructor clears it, so a late message finds nothing.
 */
#include "win32/main_thread_queue.h"

#include "core/guarded.h"
#include "win32/wide_text.h"
#include "win32/window_class.h"

namespace oriel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OrielMainThreadQueue";
constexpr UINT kRunTasks = WM_APP + 1;

}  // namespace

Expected<std::shared_ptr<MainThreadQueue>> MainThreadQueue::create() {
  if (!register_window_class(kClassName, window_procedure)) {
    return fail("cannot register the main-thread window class: " + system_message(GetLastError()));
  }
  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<MainThreadQueue> queue(new MainThreadQueue());
  queue->thread_id_ = GetCurrentThreadId();
  queue->window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  if (queue->window_ == nullptr) {
    return fail("cannot create the main-thread window: " + system_message(GetLastError()));
  }
  SetWindowLongPtrW(queue->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
  return queue;
}

MainThreadQueue::~MainThreadQueue() {
  if (window_ == nullptr) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  // A window can be destroyed only by its own thread, so a queue released on another thread only
  // unlinks it.
  if (is_current()) DestroyWindow(window_);
}

void MainThreadQueue::post(std::function<void()> task) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    wake = tasks_.empty();
    tasks_.push_back(std::move(task));
  }
  // One message per batch: the handler takes every task queued until then.
  if (wake) PostMessageW(window_, kRunTasks, 0, 0);
}

void MainThreadQueue::run_queued() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Tasks run outside the lock, so they may post again. Such posts find the deque empty and send
    // a new message.
    batch.swap(tasks_);
  }
  for (auto& task : batch) detail::guarded(task);
}

LRESULT CALLBACK MainThreadQueue::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                   LPARAM lparam) {
  if (message == kRunTasks) {
    auto* queue = reinterpret_cast<MainThreadQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr) queue->run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace oriel::win32
