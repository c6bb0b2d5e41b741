/*
 * Converts logical pixels to physical ones at a DPI, grows a client size to the whole window size
 * for a style, centres a window in an area, and reads monitor information.
 */
#include "win32/window_geometry.h"

#include <cmath>

namespace oriel::win32 {

int to_physical(double logical, UINT dpi) {
  // Scales by dpi / 96 and rounds to the nearest pixel: 800 logical pixels at 144 dpi give 800 *
  // 144 / 96 = 1200.
  return static_cast<int>(std::lround(logical * dpi / USER_DEFAULT_SCREEN_DPI));
}

SIZE outer_size_for_client(SIZE client, DWORD style, DWORD extended_style, UINT dpi) {
  RECT rect{0, 0, client.cx, client.cy};
  // FALSE means the window has no menu; the rectangle grows by this style's frame and caption at
  // this DPI.
  AdjustWindowRectExForDpi(&rect, style, FALSE, extended_style, dpi);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

POINT centred_in(SIZE outer, const RECT& area) {
  // Halves the free space with integer division: an 800-wide window in an area from 0 to 1920 gets
  // left = (1920 - 800) / 2 = 560.
  return POINT{area.left + (area.right - area.left - outer.cx) / 2,
               area.top + (area.bottom - area.top - outer.cy) / 2};
}

HMONITOR primary_monitor_handle() {
  // The primary monitor has its top-left corner at the screen origin.
  return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

MONITORINFO monitor_info(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // A failed call leaves the record zeroed apart from cbSize.
  GetMonitorInfoW(monitor, &info);
  return info;
}

}  // namespace oriel::win32
