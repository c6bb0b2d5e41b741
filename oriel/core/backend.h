// The seam between the platform-neutral shell core and the one toolkit backend that is
// compiled in (oriel/gtk on Linux). The core decides what happens; the backend owns the
// event loop, the windows and the browser views.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/config.h"
#include "oriel/expected.h"
#include "oriel/icon.h"
#include "oriel/invoke.h"
#include "oriel/window.h"

namespace oriel::detail {

// A packaged page as the shell serves it.
struct PackagedResponse {
  std::vector<uint8_t> body;
  std::string content_type;
  std::optional<std::string> content_security_policy;  // no header when absent
};

// What the backend reports to the core. Every call comes on the main thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  // One message of a window's command bridge, which only its top-level document can send.
  // `page_url` is the address the browser view reports for that document and `document` its
  // number (larger for every page loaded later in the window), never values the page sent.
  virtual void on_bridge_message(const std::string& window_label, const std::string& page_url,
                                 uint64_t document, std::string_view message,
                                 const Responder& reply) = 0;
  virtual void on_window_close_requested(const std::string& label) = 0;
  virtual void on_window_destroyed(const std::string& label) = 0;
  // The packaged page for a path of the shell's own address ("/index.html"); nothing when
  // neither the path nor the start page exists.
  virtual std::optional<PackagedResponse> serve_packaged(std::string_view path) const = 0;
};

// Everything a new window needs besides its record.
struct WindowSpec {
  const WindowConfig* config = nullptr;
  std::string start_url;  // absolute address of the first page
  // Evaluated in every top-level document before any other script and called with the
  // backend's native sender (bridge/bridge_scripts.h); frames never get it.
  std::string bridge_script;
  std::vector<std::string> page_scripts;  // run at the start of every top-level document
  // The executable's folder, beside which a program ships what its browser views load;
  // empty when the executable's path is unknown.
  std::filesystem::path executable_dir;
  std::optional<Icon> icon;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Creates the event loop and the browser runtime. `host` outlives the backend.
  virtual Expected<void> start(BackendHost& host) = 0;
  // Runs the event loop on the calling thread; `on_ready` runs once the loop is running.
  // Returns when quit() was called.
  virtual void run_loop(std::function<void()> on_ready) = 0;
  virtual void quit() = 0;
  // Queues `task` for the main thread; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  virtual Expected<std::shared_ptr<Window>> create_window(const WindowSpec& spec) = 0;
  // Destroys what is left (windows, views) once the loop has ended; no more host calls.
  virtual void shut_down() = 0;
};

// The backend of this platform.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace oriel::detail
