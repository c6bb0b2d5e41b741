// The browser view inside a window of the Win32 backend. The window owns one, fills its
// client area with it and drives it; everything here runs on the main thread.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oriel/config.h"
#include "oriel/expected.h"

namespace oriel::win32 {

struct BrowserViewSpec {
  HWND parent = nullptr;
  std::string start_url;                  // absolute address of the first page
  std::vector<std::string> page_scripts;  // for the start of every top-level document
  std::optional<Color> background;        // the window's background colour, if it has one
};

class BrowserView {
 public:
  virtual ~BrowserView() = default;
  // Starts showing `address` (absolute).
  virtual void navigate(const std::string& address) = 0;
  // The address it shows.
  virtual std::string url() const = 0;
  virtual void evaluate_script(const std::string& script) = 0;
  // Its place in the parent's client area.
  virtual void set_bounds(const RECT& bounds) = 0;
};

// The browser view of this build.
Expected<std::unique_ptr<BrowserView>> create_browser_view(const BrowserViewSpec& spec);

}  // namespace oriel::win32
