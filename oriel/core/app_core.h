// The application's shared core: what the builder assembled, the backend, the windows, the
// managed state and the run-event sequence. AppHandle and App are views of it.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/backend.h"
#include "core/channels.h"
#include "core/state_registry.h"
#include "core/window_registry.h"
#include "oriel/app.h"
#include "oriel/context.h"

namespace oriel::detail {

struct AppCore final : BackendHost {
  enum class Phase { kBuilt, kRunning, kExiting, kFinished };

  Context context;
  std::vector<std::unique_ptr<Facility>> builtin_groups;
  std::vector<std::unique_ptr<Facility>> facilities;
  InvokeHandler invoke_handler = nullptr;
  SetupHook setup_hook = nullptr;
  RunEventCallback run_event_callback = nullptr;
  StateRegistry state;
  WindowRegistry windows;
  ChannelRegistry channels;
  std::unique_ptr<Backend> backend;
  std::thread::id main_thread;
  // Where the executable was when the application was built. An update may swap the program's
  // folder while it runs, after which /proc/self/exe names the removed old file; the resource
  // directory and a restart keep to the path the program was started from.
  std::filesystem::path executable_path;
  std::weak_ptr<AppCore> self;

  // Main thread only.
  Phase phase = Phase::kBuilt;
  int exit_code = 0;
  std::atomic<bool> restart_requested{false};

  AppHandle handle() { return AppHandle(self.lock()); }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

  // Evaluates `script` in the window labelled `label`, or in every window without a label
  // (main thread).
  void evaluate_script_in(const std::optional<std::string>& label, const std::string& script);
  // The same from any thread, always through the loop, after what is queued already; nothing
  // happens when the core is gone by then.
  static void post_script(const std::weak_ptr<AppCore>& core, std::optional<std::string> label,
                          std::string script);

  // Every script a top-level document gets in the page's own world after the bridge: the
  // shell's groups, then the facilities in registration order.
  std::vector<std::string> page_scripts() const;

  // Run-event sequence (main thread).
  void deliver(const RunEvent& event);
  void on_loop_ready();
  void request_exit(std::optional<int> code);
  [[noreturn]] void finish_and_exit();

  // BackendHost
  void on_bridge_message(const std::string& window_label, const std::string& page_url,
                         uint64_t document, std::string_view message,
                         const Responder& reply) override;
  void on_window_close_requested(const std::string& label) override;
  void on_window_destroyed(const std::string& label) override;
  std::optional<PackagedResponse> serve_packaged(std::string_view path) const override;
};

// Builds with the given backend instead of the platform's one.
Expected<App> build_app(Builder&& builder, Context context, std::unique_ptr<Backend> backend);

}  // namespace oriel::detail
