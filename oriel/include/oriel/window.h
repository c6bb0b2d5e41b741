// A window with its browser view. The GTK backend implements it; every method but
// `navigate` and `label` must be called on the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "oriel/config.h"
#include "oriel/expected.h"
#include "oriel/url.h"

namespace oriel {

struct PhysicalSize {
  uint32_t width = 0, height = 0;
};
struct PhysicalPosition {
  int32_t x = 0, y = 0;
};
struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;
  double scale_factor = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  // Any thread: queues the navigation for the main thread; says whether it was accepted
  // (refused once the window is gone).
  virtual Expected<void> navigate(const Url& url) = 0;

  // Main thread only from here on.
  virtual std::string url() const = 0;  // the browser view's current address
  virtual void evaluate_script(const std::string& script) = 0;
  virtual std::string title() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual double scale_factor() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_always_on_top() const = 0;
  virtual std::optional<Theme> theme() const = 0;
  virtual void toggle_maximize() = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::vector<Monitor> available_monitors() const = 0;
  virtual std::optional<Monitor> monitor_from_point(double x, double y) const = 0;
  virtual PhysicalPosition cursor_position() const = 0;
  virtual void close() = 0;
  // The toolkit's window object (GtkWindow* on Linux), for native dialogs.
  virtual void* native_handle() const = 0;
};

}  // namespace oriel
