// Window sizes and places in physical pixels, from the window record's logical pixels, and
// the monitors they are placed on.
#pragma once

#include <windows.h>

namespace oriel::win32 {

// Logical pixels at `dpi` (96 is 100 %), rounded to whole physical pixels.
int to_physical(double logical, UINT dpi);
// The outer size of a window with this style whose client area is `client`.
SIZE outer_size_for_client(SIZE client, DWORD style, DWORD extended_style, UINT dpi);
// The top-left corner that centres a window of size `outer` in `area`.
POINT centred_in(SIZE outer, const RECT& area);

// The primary monitor, and what the system reports about a monitor.
HMONITOR primary_monitor_handle();
MONITORINFO monitor_info(HMONITOR monitor);

}  // namespace oriel::win32
