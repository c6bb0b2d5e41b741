// What a window reports about itself (main thread).
#include <cmath>

#include "gtk/gtk_window.h"

namespace oriel::gtk {
namespace {

uint32_t physical(int logical, int scale) {
  // Negative sizes clamp to 0 before scaling: 800 at scale 2 gives 1600, and −5 gives 0.
  return static_cast<uint32_t>(std::max(0, logical) * scale);
}

Monitor describe(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  Monitor described;
  if (const char* model = gdk_monitor_get_model(monitor)) described.name = model;
  // GDK reports monitor geometry in logical pixels. Size and position are multiplied by the
  // integer scale, and the position is not clamped, so it can be negative.
  described.size = {physical(area.width, scale), physical(area.height, scale)};
  described.position = {area.x * scale, area.y * scale};
  described.scale_factor = scale;
  return described;
}

GdkDisplay* display() {
  return gdk_display_get_default();
}

}  // namespace

GdkWindow* GtkShellWindow::gdk_window() const {
  return open() ? gtk_widget_get_window(window_.get()) : nullptr;
}

std::string GtkShellWindow::url() const {
  if (!open()) return {};
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_.get()));
  return uri != nullptr ? uri : "";
}

std::string GtkShellWindow::title() const {
  if (!open()) return {};
  const char* title = gtk_window_get_title(GTK_WINDOW(window_.get()));
  return title != nullptr ? title : "";
}

double GtkShellWindow::scale_factor() const {
  // The widget's integer scale factor, returned as a double; 1.0 once the window is closed.
  return open() ? gtk_widget_get_scale_factor(window_.get()) : 1.0;
}

PhysicalSize GtkShellWindow::inner_size() const {
  if (!open()) return {};
  int scale = gtk_widget_get_scale_factor(window_.get());
  // Measured from the view's allocation, so the size covers the content area without title bar or
  // borders.
  return {physical(gtk_widget_get_allocated_width(view_.get()), scale),
          physical(gtk_widget_get_allocated_height(view_.get()), scale)};
}

PhysicalSize GtkShellWindow::outer_size() const {
  GdkWindow* window = gdk_window();
  // Before the toolkit window exists there are no frame extents, so the content size stands in.
  if (window == nullptr) return inner_size();
  GdkRectangle frame{};
  // The frame extents include decorations drawn by the window manager, so this is at least the
  // content size.
  gdk_window_get_frame_extents(window, &frame);
  int scale = gdk_window_get_scale_factor(window);
  return {physical(frame.width, scale), physical(frame.height, scale)};
}

PhysicalPosition GtkShellWindow::inner_position() const {
  GdkWindow* window = gdk_window();
  if (window == nullptr) return {};
  int x = 0, y = 0;
  // The origin is the content area's top-left corner in root-window coordinates, unlike
  // outer_position, which uses the frame.
  gdk_window_get_origin(window, &x, &y);
  int scale = gdk_window_get_scale_factor(window);
  return {x * scale, y * scale};
}

PhysicalPosition GtkShellWindow::outer_position() const {
  GdkWindow* window = gdk_window();
  if (window == nullptr) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window, &frame);
  int scale = gdk_window_get_scale_factor(window);
  return {frame.x * scale, frame.y * scale};
}

static bool has_state(GdkWindow* window, GdkWindowState state) {
  // A window that does not exist yet, or is closed, has no state bits, so every such query answers
  // false.
  return window != nullptr && (gdk_window_get_state(window) & state) != 0;
}

bool GtkShellWindow::is_fullscreen() const {
  return has_state(gdk_window(), GDK_WINDOW_STATE_FULLSCREEN);
}
bool GtkShellWindow::is_minimized() const {
  return has_state(gdk_window(), GDK_WINDOW_STATE_ICONIFIED);
}
bool GtkShellWindow::is_maximized() const {
  return open() && gtk_window_is_maximized(GTK_WINDOW(window_.get()));
}
bool GtkShellWindow::is_focused() const {
  return open() && gtk_window_is_active(GTK_WINDOW(window_.get()));
}
bool GtkShellWindow::is_decorated() const {
  return open() && gtk_window_get_decorated(GTK_WINDOW(window_.get()));
}
bool GtkShellWindow::is_resizable() const {
  return open() && gtk_window_get_resizable(GTK_WINDOW(window_.get()));
}
bool GtkShellWindow::is_visible() const {
  return open() && gtk_widget_get_visible(window_.get());
}
bool GtkShellWindow::is_enabled() const {
  return open() && gtk_widget_get_sensitive(window_.get());
}
bool GtkShellWindow::is_always_on_top() const {
  GdkWindow* window = gdk_window();
  // Until the toolkit window exists, only the flag recorded by the shell can answer. After that,
  // either the manager's above state or the flag counts.
  if (window == nullptr) return open() && always_on_top_;
  return has_state(window, GDK_WINDOW_STATE_ABOVE) || always_on_top_;
}

std::optional<Theme> GtkShellWindow::theme() const {
  gboolean dark = FALSE;
  // This reads the global GTK preference, not anything about this window, so every window reports
  // the same theme and the result is never empty.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark ? Theme::kDark : Theme::kLight;
}

void GtkShellWindow::toggle_maximize() {
  if (!open()) return;
  GtkWindow* window = GTK_WINDOW(window_.get());
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

std::optional<Monitor> GtkShellWindow::current_monitor() const {
  GdkWindow* window = gdk_window();
  // An unrealized window sits on no monitor yet, so the primary monitor is reported instead.
  if (window == nullptr) return primary_monitor();
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display(), window);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

std::optional<Monitor> GtkShellWindow::primary_monitor() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display());
  // When the display names no primary monitor, the first one stands in; with no monitors at all
  // the result is empty.
  if (monitor == nullptr && gdk_display_get_n_monitors(display()) > 0) {
    monitor = gdk_display_get_monitor(display(), 0);
  }
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

std::vector<Monitor> GtkShellWindow::available_monitors() const {
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display()); ++i) {
    monitors.push_back(describe(gdk_display_get_monitor(display(), i)));
  }
  return monitors;
}

std::optional<Monitor> GtkShellWindow::monitor_from_point(double x, double y) const {
  for (int i = 0; i < gdk_display_get_n_monitors(display()); ++i) {
    Monitor monitor = describe(gdk_display_get_monitor(display(), i));
    // Rectangles are half-open in physical pixels: a monitor at x 0 and 1920 wide holds x 1919 but
    // not x 1920. When monitors overlap, the first in display order wins.
    if (x >= monitor.position.x && y >= monitor.position.y &&
        x < monitor.position.x + static_cast<double>(monitor.size.width) &&
        y < monitor.position.y + static_cast<double>(monitor.size.height)) {
      return monitor;
    }
  }
  return std::nullopt;
}

PhysicalPosition GtkShellWindow::cursor_position() const {
  GdkSeat* seat = gdk_display_get_default_seat(display());
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The pointer position is in logical screen coordinates and is scaled by this window's factor,
  // or by 1 when the window is closed; with no pointer device the result is (0, 0).
  int scale = open() ? gtk_widget_get_scale_factor(window_.get()) : 1;
  return {x * scale, y * scale};
}

}  // namespace oriel::gtk
