// The readiness watcher: polls the server's address until a probe gets an HTTP status line,
// then moves the window "main" to the server's pages, unless a process other than the started
// server listens on the port where the window's requests could reach it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/os/os.h"
#include "oriel/url.h"
#include "oriel/window.h"

namespace solvaren {

struct WatcherSettings {
  std::string address = "127.0.0.1";
  uint16_t port = 3456;
  int max_attempts = 40;
  std::chrono::milliseconds pause{500};            // before every attempt
  std::chrono::milliseconds connect_timeout{500};  // of every connection
  std::chrono::milliseconds read_timeout{3000};    // on a probe connection
  std::chrono::milliseconds ready_pause{1000};     // after the first ready answer
  std::string target = "http://localhost:3456";    // where the window goes
  // Where the window goes instead when another process holds the port: away from the start
  // page, whose own timer would otherwise take it to that process's pages.
  std::string refuge = "about:blank";
};

// Asks the shell to navigate; true when it accepted the request.
using NavigateFn = std::function<bool(const oriel::Url& url)>;

// The listeners on the port that belong to neither the started server nor its descendants.
using ListenerCheck = std::function<os::ForeignListeners()>;

// The HTTP/1.0 probe for address:port (59 bytes for 127.0.0.1:3456).
std::string probe_request(const std::string& address, uint16_t port);

// The watcher's loop; every outcome goes to the log at `log_path`. Right before navigating it
// asks `listeners` for foreign listeners; when there are any, it logs them and moves the
// window to the refuge instead of the target.
void watch_server(const WatcherSettings& settings, const NavigateFn& navigate,
                  const ListenerCheck& listeners, const std::filesystem::path& log_path);

// The log line of a navigation refused for foreign listeners on `port`.
std::string foreign_listeners_line(uint16_t port, const os::ForeignListeners& foreign);

// Thread entry: watches 127.0.0.1:3456 and navigates `window` when every listener there is
// `server` (the started server's id; nothing when it failed to start) or its descendant.
void wait_for_server(std::shared_ptr<oriel::Window> window, std::filesystem::path log_path,
                     std::optional<uint32_t> server);

}  // namespace solvaren
