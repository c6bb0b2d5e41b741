// A top-level Win32 window holding one browser view, labelled as its window.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "core/backend.h"
#include "core/window_liveness.h"
#include "oriel/window.h"
#include "win32/browser_view.h"
#include "win32/main_thread_queue.h"
#include "win32/window_icon.h"

namespace oriel::win32 {

class Win32ShellWindow final : public Window,
                               public std::enable_shared_from_this<Win32ShellWindow> {
 public:
  // Creates the window from its record, sizes and places it, gives it its icon and browser
  // view, and shows it (main thread).
  static Expected<std::shared_ptr<Win32ShellWindow>> create(
      const detail::WindowSpec& spec, detail::BackendHost& host,
      std::shared_ptr<MainThreadQueue> main_thread);
  ~Win32ShellWindow() override;

  const std::string& label() const override { return label_; }
  Expected<void> navigate(const Url& url) override;

  std::string url() const override;
  void evaluate_script(const std::string& script) override;
  std::string title() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  double scale_factor() const override;
  bool is_fullscreen() const override { return false; }
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_decorated() const override;
  bool is_resizable() const override;
  bool is_maximizable() const override;
  bool is_minimizable() const override;
  bool is_closable() const override { return open() && closable_; }
  bool is_visible() const override;
  bool is_enabled() const override;
  bool is_always_on_top() const override;
  std::optional<Theme> theme() const override { return std::nullopt; }
  void toggle_maximize() override;
  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> available_monitors() const override;
  std::optional<Monitor> monitor_from_point(double x, double y) const override;
  PhysicalPosition cursor_position() const override;
  void close() override;
  void* native_handle() const override { return native_->window; }

  // Destroys the window now, without run events (used at shutdown).
  void destroy_silently();

 private:
  // What belongs to the main thread: released there, also when the window object itself
  // goes away on another thread.
  struct NativeParts {
    std::shared_ptr<detail::WindowLiveness> liveness;
    HWND window = nullptr;
    HBRUSH background = nullptr;
    UniqueIcon icon;
    std::unique_ptr<BrowserView> view;
    NativeParts() = default;
    NativeParts(const NativeParts&) = delete;
    NativeParts& operator=(const NativeParts&) = delete;
    ~NativeParts();
  };
  // The record's size limits in logical pixels.
  struct SizeLimits {
    std::optional<double> min_width, min_height, max_width, max_height;
  };

  Win32ShellWindow(const detail::WindowSpec& spec, detail::BackendHost& host,
                   std::shared_ptr<MainThreadQueue> main_thread);
  Expected<void> create_native(const detail::WindowSpec& spec);
  void place(const WindowConfig& config);
  void show(const WindowConfig& config);
  bool open() const { return liveness_->open(); }
  LONG_PTR style() const;
  LONG_PTR extended_style() const;

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Our answer to a message, or nothing for the default handling.
  std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_close_requested();
  void on_destroyed();
  void fill_size_limits(MINMAXINFO& info) const;
  void fit_view();

  std::string label_;
  bool closable_;
  SizeLimits limits_;
  detail::BackendHost& host_;
  std::shared_ptr<MainThreadQueue> main_thread_;
  // Whether the window still exists; shared with navigation requests from any thread.
  std::shared_ptr<detail::WindowLiveness> liveness_ = std::make_shared<detail::WindowLiveness>();
  std::shared_ptr<NativeParts> native_ = std::make_shared<NativeParts>();
};

}  // namespace oriel::win32
