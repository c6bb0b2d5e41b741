// Registering the backend's window classes.
#pragma once

#include <windows.h>

namespace oriel::win32 {

// Registers a class of this module with the arrow cursor, no background brush (the window
// procedure paints) and no class icon. True also when it is registered already.
bool register_window_class(const wchar_t* name, WNDPROC procedure);

}  // namespace oriel::win32
