/*
 * Gives an AppHandle its operations by forwarding to the shared AppCore: state lookups, window
 * queries, context fields and paths, and the calls that reach the event loop. Exit, restart and
 * work for the main thread are always posted to the backend's loop, while emit runs its script at
 * once on the main thread and posts it from any other.
 */
#include <system_error>

#include "bridge/bridge_scripts.h"
#include "core/app_core.h"
#include "oriel/panic.h"

namespace oriel {

bool AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) {
  return core_->state.insert(type, std::move(value));
}

std::shared_ptr<void> AppHandle::state_erased(std::type_index type) const {
  return core_->state.find(type);
}

Expected<std::filesystem::path> AppHandle::executable_path() const {
  if (core_->executable_path.empty()) return fail("cannot resolve the executable's path");
  return core_->executable_path;
}

// The folder holding the executable recorded at build time, so /opt/app/bin/app gives
// /opt/app/bin; a bare file name with no folder is an error.
Expected<std::filesystem::path> AppHandle::resource_dir() const {
  auto executable = executable_path();
  if (!executable) return executable;
  if (!executable->has_parent_path()) return fail("the executable's path has no parent folder");
  return executable->parent_path();
}

std::shared_ptr<Window> AppHandle::get_window(std::string_view label) const {
  return core_->windows.find(label);
}

std::vector<std::shared_ptr<Window>> AppHandle::windows() const {
  return core_->windows.all();
}

const Config& AppHandle::config() const {
  return core_->context.config;
}

const PackageInfo& AppHandle::package_info() const {
  return core_->context.package_info;
}

const AssetProvider& AppHandle::assets() const {
  if (!core_->context.assets) panic("the application context has no asset provider");
  return *core_->context.assets;
}

const std::optional<Icon>& AppHandle::default_window_icon() const {
  return core_->context.default_window_icon;
}

void AppHandle::exit(int code) {
  // Always through the loop, so the exit events come one at a time after the current one.
  std::weak_ptr<detail::AppCore> weak = core_;
  // The task holds only a weak pointer, so a queued exit neither keeps the core alive nor runs
  // once the core is gone.
  core_->backend->post([weak, code] {
    if (auto core = weak.lock()) core->request_exit(code);
  });
}

void AppHandle::restart() {
  // Set before the exit is queued, so finish_and_exit sees it once the loop ends; the exit code is
  // 0.
  core_->restart_requested = true;
  exit(0);
}

void AppHandle::run_on_main_thread(std::function<void()> task) {
  core_->backend->post(std::move(task));
}

void AppHandle::emit(std::string_view event, const Json& payload, std::string_view target_label) {
  std::string script = detail::event_dispatch_script(event, payload);
  std::optional<std::string> target;
  // An empty label leaves the target unset, which means every window.
  if (!target_label.empty()) target.emplace(target_label);
  if (core_->on_main_thread()) {
    core_->evaluate_script_in(target, script);
  } else {
    detail::AppCore::post_script(core_, std::move(target), std::move(script));
  }
}

}  // namespace oriel
