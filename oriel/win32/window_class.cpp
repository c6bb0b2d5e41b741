/*
 * Registers a backend window class whose procedure paints its own background, picks that
 * background colour from the window record, and reads a window's text.
 */
#include "win32/window_class.h"

namespace oriel::win32 {

bool register_window_class(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  // Registering a name that exists already fails with ERROR_CLASS_ALREADY_EXISTS, and that counts
  // as success, so creating window after window may call this each time.
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

COLORREF background_colour_of(const std::optional<Color>& colour) {
  // For example, red 255, green 0, blue 0 gives RGB(255, 0, 0).
  return colour ? RGB(colour->red, colour->green, colour->blue) : GetSysColor(COLOR_WINDOW);
}

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The buffer holds the length plus the terminating null.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // Resizing to the count GetWindowTextW returns drops the null, and any tail if the title got
  // shorter in between; a failed read leaves an empty string.
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

}  // namespace oriel::win32
