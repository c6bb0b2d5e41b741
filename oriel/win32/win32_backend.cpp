// The Windows backend: a Win32 message loop, top-level windows and their browser views.
#include <memory>
#include <vector>

#include "core/backend.h"
#include "core/created_windows.h"
#include "win32/main_thread_queue.h"
#include "win32/win32_window.h"

namespace oriel::win32 {
namespace {

// Sizes follow each monitor's DPI, as a Windows program of today does.
void become_dpi_aware() {
  // Each call fails where that context is unsupported, and then the next, older mode is tried.
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return;
  SetProcessDPIAware();
}

class Win32Backend final : public detail::Backend {
 public:
  Expected<void> start(detail::BackendHost& host) override {
    become_dpi_aware();
    // The queue binds to the calling thread, so start must run on the thread that later calls
    // run_loop.
    auto queue = MainThreadQueue::create();
    if (!queue) return fail(queue.error());
    main_thread_ = std::move(*queue);
    host_ = &host;
    return {};
  }

  void run_loop(std::function<void()> on_ready) override {
    // Because it is posted before the loop starts, on_ready runs as one of the first messages the
    // loop dispatches.
    main_thread_->post(std::move(on_ready));
    MSG message{};
    // GetMessageW returns 0 on WM_QUIT and -1 on failure, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void quit() override {
    // PostQuitMessage ends only the calling thread's loop, so other threads send it through the
    // queue.
    if (main_thread_->is_current()) {
      PostQuitMessage(0);
    } else {
      main_thread_->post([] { PostQuitMessage(0); });
    }
  }

  void post(std::function<void()> task) override { main_thread_->post(std::move(task)); }

  Expected<std::shared_ptr<Window>> create_window(const detail::WindowSpec& spec) override {
    // Each window shares the queue, so its work and its own release can be sent back to this
    // thread.
    return windows_.keep(Win32ShellWindow::create(spec, *host_, main_thread_));
  }

  void shut_down() override { windows_.destroy_all_silently(); }

 private:
  detail::BackendHost* host_ = nullptr;
  std::shared_ptr<MainThreadQueue> main_thread_;
  detail::CreatedWindows<Win32ShellWindow> windows_;
};

}  // namespace
}  // namespace oriel::win32

namespace oriel::detail {
std::unique_ptr<Backend> make_platform_backend() {
  return std::make_unique<win32::Win32Backend>();
}
}  // namespace oriel::detail
