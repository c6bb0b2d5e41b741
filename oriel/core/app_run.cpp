/*
 * Runs the application's life on the main thread. App::run hands the loop to the backend;
 * on_loop_ready creates the configured windows, prepares assets, runs the setup hook and announces
 * Ready; the backend's host callbacks feed bridge messages, close requests and window destruction
 * back into the core. A phase field gates these, so exit is requested at most once and later close
 * or destroy reports are ignored. When the loop returns, finish_and_exit announces the exit, tears
 * down windows and backend, and ends the process, restarting it first when asked.
 */
#include <cstdio>
#include <cstdlib>

#include "bridge/bridge_message.h"
#include "bridge/bridge_scripts.h"
#include "core/app_core.h"
#include "core/dispatch.h"
#include "core/packaged_pages.h"
#include "core/reexec.h"
#include "oriel/panic.h"

namespace oriel {

void App::run(RunEventCallback callback) && {
  detail::AppCore& core = handle_.core();
  core.run_event_callback = callback;
  core.phase = detail::AppCore::Phase::kRunning;
  std::weak_ptr<detail::AppCore> weak = core.self;
  // Blocks until quit is called; the ready callback holds only a weak pointer to the core.
  core.backend->run_loop([weak] {
    run_or_exit_on_panic([&] {
      if (auto core = weak.lock()) core->on_loop_ready();
    });
  });
  // Reached once run_loop returns, and never comes back.
  core.finish_and_exit();
}

namespace detail {

void AppCore::evaluate_script_in(const std::optional<std::string>& label,
                                 const std::string& script) {
  // With no label every window gets the script; with a label only windows whose label matches, so
  // a label no window has does nothing.
  for (const auto& window : windows.all()) {
    if (!label || window->label() == *label) window->evaluate_script(script);
  }
}

void AppCore::post_script(const std::weak_ptr<AppCore>& core, std::optional<std::string> label,
                          std::string script) {
  // Checked before posting as well as inside the task, since the backend itself is reached through
  // the core.
  auto owner = core.lock();
  if (!owner) return;
  owner->backend->post([core, label = std::move(label), script = std::move(script)] {
    if (auto owner = core.lock()) owner->evaluate_script_in(label, script);
  });
}

std::vector<std::string> AppCore::page_scripts() const {
  std::vector<std::string> scripts;
  for (const auto* areas : {&builtin_groups, &facilities}) {
    for (const auto& area : *areas) {
      for (auto& script : area->page_scripts()) scripts.push_back(std::move(script));
    }
  }
  return scripts;
}

void AppCore::deliver(const RunEvent& event) {
  AppHandle app = handle();
  for (const auto* areas : {&builtin_groups, &facilities}) {
    for (const auto& area : *areas) area->on_run_event(app, event);
  }
  if (run_event_callback != nullptr) run_event_callback(app, event);
}

void AppCore::on_loop_ready() {
  const std::string bridge = bridge_script();
  std::vector<std::string> scripts = page_scripts();
  // Windows exist before the asset provider and setup hook run, so the hook can look them up by
  // label; a window that cannot be created stops the program.
  for (const WindowConfig& config : context.config.app.windows) {
    if (!config.create) continue;
    WindowSpec spec{.config = &config,
                    .start_url = resolve_window_url(config.url),
                    .bridge_script = bridge,
                    .page_scripts = scripts,
                    .executable_dir = executable_path.parent_path(),
                    .icon = context.default_window_icon};
    auto window = backend->create_window(spec);
    if (!window) panic("failed to create window \"" + config.label + "\": " + window.error());
    windows.add(std::move(*window));
  }
  AppHandle app = handle();
  if (context.assets) context.assets->prepare(app);
  if (setup_hook != nullptr) {
    if (auto done = setup_hook(app); !done) panic("setup hook failed: " + done.error());
  }
  deliver(RunEvent{RunEventKind::kReady, std::nullopt, {}});
}

void AppCore::request_exit(std::optional<int> code) {
  // Only the first request while running has effect: after exit(3), the last window closing leaves
  // the exit code at 3.
  if (phase != Phase::kRunning) return;
  phase = Phase::kExiting;
  exit_code = code.value_or(0);
  deliver(RunEvent{RunEventKind::kExitRequested, code, {}});
  backend->quit();
}

void AppCore::finish_and_exit() {
  if (phase == Phase::kRunning) {
    // The loop ended without an exit request of ours: still announce it.
    phase = Phase::kExiting;
    deliver(RunEvent{RunEventKind::kExitRequested, std::nullopt, {}});
  }
  deliver(RunEvent{RunEventKind::kExit, exit_code, {}});
  phase = Phase::kFinished;
  // The shell's own clean-up: close what is still open, then leave.
  windows.take_all().clear();
  backend->shut_down();
  // Buffered output is written before the restart step or exit.
  std::fflush(nullptr);
  if (restart_requested) restart_current_executable(executable_path);
  std::exit(exit_code);
}

void AppCore::on_bridge_message(const std::string& window_label, const std::string& page_url,
                                uint64_t document, std::string_view message,
                                const Responder& reply) {
  // Recorded before parsing, so even a malformed message from a newer page closes the channels of
  // the window's earlier pages.
  channels.page_seen(window_label, document);
  auto parsed = parse_bridge_message(message);
  if (!parsed) {
    reply.reject(parsed.error());
    return;
  }
  Invocation call{std::move(parsed->command),
                  std::move(parsed->args),
                  window_label,
                  window_label,
                  page_url,
                  document};
  CommandRoutes routes{access_check_of(context.authority.get()), builtin_groups, facilities,
                       invoke_handler};
  AppHandle app = handle();
  dispatch_command(routes, app, call, reply);
}

void AppCore::on_window_close_requested(const std::string& label) {
  if (phase != Phase::kRunning) return;
  deliver(RunEvent{RunEventKind::kWindowCloseRequested, std::nullopt, label});
}

void AppCore::on_window_destroyed(const std::string& label) {
  if (phase != Phase::kRunning) return;
  bool others_left = windows.remove(label);
  channels.forget_window(label);
  deliver(RunEvent{RunEventKind::kWindowDestroyed, std::nullopt, label});
  // Destroying the last window requests exit with no code, which leaves the exit code at 0.
  if (!others_left) request_exit(std::nullopt);
}

std::optional<PackagedResponse> AppCore::serve_packaged(std::string_view path) const {
  if (!context.assets) return std::nullopt;
  return serve_packaged_page(*context.assets, context.config.app.security, path);
}

}  // namespace detail
}  // namespace oriel
