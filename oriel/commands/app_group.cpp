// "app": the application's identity, and page listeners of application events.
#include "commands/app_listeners.h"
#include "commands/args.h"
#include "commands/command_group.h"
#include "commands/event_bus.h"
#include "commands/event_commands.h"
#include "commands/groups.h"
#include "commands/oriel_version.h"

namespace oriel {
namespace {

// Every command reads the current configuration or version on each call. The two listener commands
// share `listeners_`, which belongs to this one group instance.
class AppGroup final : public CommandGroup {
 public:
  AppGroup() : CommandGroup("app") {
    add("name", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      return Json(app.config().product_name);
    });
    add("version", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      return Json(app.config().version);
    });
    add("identifier", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      return Json(app.config().identifier);
    });
    add("oriel_version", [](AppHandle&, const Invocation&) -> Expected<Json> {
      return Json(std::string(kOrielVersion));
    });
    // The program runs from its build folder, not from an installed package.
    add("bundle_type", [](AppHandle&, const Invocation&) -> Expected<Json> { return Json(); });
    add("supports_multiple_windows",
        [](AppHandle&, const Invocation&) -> Expected<Json> { return Json(true); });
    // Reads and checks the event name first, then the handler. The window label comes from the
    // invocation and not from the arguments. Registering the same handler twice adds a second
    // entry.
    add("register_listener", [this](AppHandle&, const Invocation& call) -> Expected<Json> {
      args::Reader in(call.command, call.args);
      auto event = read_event_name(in);
      if (!event) return fail(event.error());
      auto handler = in.integer("handler");
      if (!handler) return fail(handler.error());
      // Negatives are refused before the cast to uint64_t, which would otherwise turn -1 into
      // 18446744073709551615.
      if (*handler < 0) return fail(in.error("handler", "expected a non-negative integer"));
      listeners_.add(*event, call.window_label, static_cast<uint64_t>(*handler));
      return Json();
    });
    add("remove_listener", [this](AppHandle&, const Invocation& call) -> Expected<Json> {
      args::Reader in(call.command, call.args);
      auto event = read_event_name(in);
      if (!event) return fail(event.error());
      auto id = in.integer("id");
      if (!id) return fail(id.error());
      // The `id` argument is matched against the stored handler, by event only, so a listener can
      // be removed from any window. A negative id gets the same error as an unknown one.
      if (*id < 0 || !listeners_.remove(*event, static_cast<uint64_t>(*id))) {
        return fail("no listener " + std::to_string(*id) + " registered for the app event `" +
                    *event + "`");
      }
      return Json();
    });
  }

 private:
  AppListeners listeners_;
};

}  // namespace

// Each call builds a new group with an empty listener list.
std::unique_ptr<Facility> make_app_group() {
  return std::make_unique<AppGroup>();
}

}  // namespace oriel
