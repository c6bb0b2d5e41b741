// The readiness watcher: polls the server's address until a probe gets an HTTP status line,
// then moves the window "main" to the server's pages.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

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
};

// Asks the shell to navigate; true when it accepted the request.
using NavigateFn = std::function<bool(const oriel::Url& url)>;

// The HTTP/1.0 probe for address:port (59 bytes for 127.0.0.1:3456).
std::string probe_request(const std::string& address, uint16_t port);

// The watcher's loop; every outcome goes to the log at `log_path`.
void watch_server(const WatcherSettings& settings, const NavigateFn& navigate,
                  const std::filesystem::path& log_path);

// Thread entry: watches 127.0.0.1:3456 and navigates `window`.
void wait_for_server(std::shared_ptr<oriel::Window> window, std::filesystem::path log_path);

}  // namespace solvaren
