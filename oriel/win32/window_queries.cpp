// What a window reports about itself (main thread).
#include <shellscalingapi.h>

#include "win32/wide_text.h"
#include "win32/win32_window.h"
#include "win32/window_class.h"
#include "win32/window_geometry.h"

namespace oriel::win32 {
namespace {

// Distance between two edges, clamped to 0 when the rectangle is empty or inverted: from 100 to 40
// gives 0.
uint32_t extent(LONG from, LONG to) {
  return to > from ? static_cast<uint32_t>(to - from) : 0;
}

// Builds the record from the full monitor bounds (rcMonitor, not the work area) and the monitor's
// effective DPI.
Monitor describe(HMONITOR monitor) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI, dpi_y = USER_DEFAULT_SCREEN_DPI;
  // When the DPI query fails, the scale falls back to 1.0; only the horizontal DPI is used.
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
    dpi_x = USER_DEFAULT_SCREEN_DPI;
  }
  Monitor described;
  described.name = to_utf8(info.szDevice);
  described.size = {extent(info.rcMonitor.left, info.rcMonitor.right),
                    extent(info.rcMonitor.top, info.rcMonitor.bottom)};
  described.position = {info.rcMonitor.left, info.rcMonitor.top};
  // For example, 120 dpi gives a scale of 120 / 96 = 1.25.
  described.scale_factor = static_cast<double>(dpi_x) / USER_DEFAULT_SCREEN_DPI;
  return described;
}

// EnumDisplayMonitors callback: data carries the vector of available_monitors, and returning TRUE
// continues the enumeration.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<Monitor>*>(data)->push_back(describe(monitor));
  return TRUE;
}

}  // namespace

std::string Win32ShellWindow::title() const {
  // The window-bound queries check liveness first and answer with an empty or neutral value
  // instead of using the handle of a window that is gone.
  if (!open()) return {};
  return to_utf8(window_text(native_->window));
}

double Win32ShellWindow::scale_factor() const {
  if (!open()) return 1.0;
  // GetDpiForWindow reports 96 at 100 %, so 144 gives 1.5.
  return static_cast<double>(GetDpiForWindow(native_->window)) / USER_DEFAULT_SCREEN_DPI;
}

PhysicalSize Win32ShellWindow::inner_size() const {
  RECT client{};
  // The client rectangle starts at 0, 0, so its extents are the client width and height in
  // physical pixels.
  if (!open() || !GetClientRect(native_->window, &client)) return {};
  return {extent(client.left, client.right), extent(client.top, client.bottom)};
}

PhysicalSize Win32ShellWindow::outer_size() const {
  RECT outer{};
  if (!open() || !GetWindowRect(native_->window, &outer)) return {};
  return {extent(outer.left, outer.right), extent(outer.top, outer.bottom)};
}

PhysicalPosition Win32ShellWindow::inner_position() const {
  POINT origin{0, 0};
  // Mapping the client origin (0, 0) to screen coordinates gives the inner top-left corner.
  if (!open() || !ClientToScreen(native_->window, &origin)) return {};
  return {origin.x, origin.y};
}

PhysicalPosition Win32ShellWindow::outer_position() const {
  RECT outer{};
  if (!open() || !GetWindowRect(native_->window, &outer)) return {};
  return {outer.left, outer.top};
}

bool Win32ShellWindow::is_minimized() const {
  return open() && IsIconic(native_->window);
}
bool Win32ShellWindow::is_maximized() const {
  return open() && IsZoomed(native_->window);
}
bool Win32ShellWindow::is_focused() const {
  // Focused here means being the foreground window.
  return open() && GetForegroundWindow() == native_->window;
}
bool Win32ShellWindow::is_decorated() const {
  // WS_CAPTION combines two bits, border and dialog frame, and both must be set.
  return open() && (style() & WS_CAPTION) == WS_CAPTION;
}
bool Win32ShellWindow::is_resizable() const {
  return open() && (style() & WS_THICKFRAME) != 0;
}
bool Win32ShellWindow::is_maximizable() const {
  return open() && (style() & WS_MAXIMIZEBOX) != 0;
}
bool Win32ShellWindow::is_minimizable() const {
  return open() && (style() & WS_MINIMIZEBOX) != 0;
}
bool Win32ShellWindow::is_visible() const {
  return open() && IsWindowVisible(native_->window);
}
bool Win32ShellWindow::is_enabled() const {
  return open() && IsWindowEnabled(native_->window);
}
bool Win32ShellWindow::is_always_on_top() const {
  return open() && (extended_style() & WS_EX_TOPMOST) != 0;
}

void Win32ShellWindow::toggle_maximize() {
  if (!open()) return;
  // Restores a maximized window and maximizes any other, a minimized one included.
  ShowWindow(native_->window, IsZoomed(native_->window) ? SW_RESTORE : SW_MAXIMIZE);
}

std::optional<Monitor> Win32ShellWindow::current_monitor() const {
  // A closed window reports the primary monitor instead of nothing.
  if (!open()) return primary_monitor();
  return describe(MonitorFromWindow(native_->window, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<Monitor> Win32ShellWindow::primary_monitor() const {
  return describe(primary_monitor_handle());
}

std::vector<Monitor> Win32ShellWindow::available_monitors() const {
  std::vector<Monitor> monitors;
  // The callback appends a record for each monitor of the desktop to the vector.
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::optional<Monitor> Win32ShellWindow::monitor_from_point(double x, double y) const {
  // Coordinates are truncated to whole pixels; a point on no monitor gives nothing rather than the
  // nearest monitor.
  HMONITOR monitor =
      MonitorFromPoint(POINT{static_cast<LONG>(x), static_cast<LONG>(y)}, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

PhysicalPosition Win32ShellWindow::cursor_position() const {
  POINT cursor{};
  // When the system call fails, the position is the default {}.
  if (!GetCursorPos(&cursor)) return {};
  return {cursor.x, cursor.y};
}

}  // namespace oriel::win32
