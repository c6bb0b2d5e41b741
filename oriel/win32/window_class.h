// What the backend's window classes share: registering them, the background colour their
// window procedures paint, and reading their window text.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "oriel/config.h"

namespace oriel::win32 {

// Registers a class of this module with the arrow cursor, no background brush (the window
// procedure paints) and no class icon. True also when it is registered already.
bool register_window_class(const wchar_t* name, WNDPROC procedure);

// The window record's background colour, or the system's window colour without one.
COLORREF background_colour_of(const std::optional<Color>& colour);

// The window's text (a top-level window's title).
std::wstring window_text(HWND window);

}  // namespace oriel::win32
