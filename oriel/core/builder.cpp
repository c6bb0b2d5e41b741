/*
 * Collects facilities and hooks in a Builder and turns them into an App. build_app fills a fresh
 * AppCore, starts the backend with the core as its host, then creates the shell's built-in command
 * groups and initialises them before the registered facilities, each with its own settings entry.
 * Any failure returns an error instead of an App.
 */
#include <algorithm>

#include "core/app_core.h"
#include "core/reexec.h"
#include "oriel/builtin_commands.h"
#include "oriel/panic.h"

namespace oriel {

struct Builder::State {
  std::vector<std::unique_ptr<Facility>> facilities;  // registration order
  InvokeHandler invoke_handler = nullptr;
  SetupHook setup_hook = nullptr;
};

Builder::Builder() : state_(std::make_unique<State>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::facility(std::unique_ptr<Facility> facility) {
  if (!facility) panic("invalid facility: a facility must not be null");
  // A name registered again keeps only the later facility, at its own place in the order.
  auto& list = state_->facilities;
  // Registering A, B, then a second A leaves B followed by the second A.
  std::erase_if(list, [&](const auto& earlier) { return earlier->name() == facility->name(); });
  list.push_back(std::move(facility));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  state_->invoke_handler = handler;
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  state_->setup_hook = hook;
  return *this;
}

Expected<App> Builder::build(Context context) && {
  // Before the browser runtime starts children of this run.
  detail::collect_children_of_previous_run();
  return detail::build_app(std::move(*this), std::move(context), detail::make_platform_backend());
}

namespace detail {
namespace {

Expected<void> initialize_all(std::vector<std::unique_ptr<Facility>>& areas, AppHandle& app,
                              const FacilitySettings& settings) {
  for (auto& area : areas) {
    auto entry = settings.find(std::string(area->name()));
    // A facility with no settings entry gets null; each gets its own copy of its entry.
    Json copy = entry == settings.end() ? Json(nullptr) : entry->second;
    if (auto started = area->initialize(app, copy); !started) {
      return fail("failed to initialise facility \"" + std::string(area->name()) +
                  "\": " + started.error());
    }
  }
  return {};
}

}  // namespace

Expected<App> build_app(Builder&& builder, Context context, std::unique_ptr<Backend> backend) {
  // Moved into a local so the builder's state is consumed on every return path.
  Builder consumed = std::move(builder);
  auto core = std::make_shared<AppCore>();
  // The weak self-pointer lets handles and queued tasks reach the core without keeping it alive.
  core->self = core;
  core->main_thread = std::this_thread::get_id();
  core->executable_path = current_executable_path();
  core->context = std::move(context);
  core->facilities = std::move(consumed.state_->facilities);
  core->invoke_handler = consumed.state_->invoke_handler;
  core->setup_hook = consumed.state_->setup_hook;
  core->backend = std::move(backend);
  if (!core->backend) return fail("no window backend on this platform");
  // A start failure returns before any command group exists or any facility is initialised.
  if (auto started = core->backend->start(*core); !started) {
    return fail("failed to start the browser runtime: " + started.error());
  }
  core->builtin_groups = make_builtin_command_groups();
  AppHandle app = core->handle();
  const FacilitySettings& settings = core->context.config.facilities;
  // Built-in groups initialise first, and the first failing group or facility stops the build with
  // its message.
  if (auto ready = initialize_all(core->builtin_groups, app, settings); !ready) {
    return fail(ready.error());
  }
  if (auto ready = initialize_all(core->facilities, app, settings); !ready) {
    return fail(ready.error());
  }
  return App(core);
}

}  // namespace detail
}  // namespace oriel
