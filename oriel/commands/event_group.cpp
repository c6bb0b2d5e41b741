// "event": the event bus between pages (listen, unlisten, emit, emit_to). Events that native
// code sends with AppHandle::emit reach the same page callbacks by event name.
#include "commands/command_group.h"
#include "commands/event_commands.h"
#include "commands/groups.h"
#include "bridge/bridge_scripts.h"

namespace oriel {
namespace {

class EventGroup final : public Facility {
 public:
  std::string_view name() const override { return "event"; }
  std::vector<std::string> page_scripts() const override {
    return {event_page_script(detail::kPageEventName)};
  }

  bool handle(AppHandle& app, std::string_view command, const Invocation& call,
              const Responder& reply) override {
    auto result = run_event_command(bus_, command, call.args, call.window_label);
    if (!result) return false;
    if (!*result) {
      reply.reject(Json(result->error()));
      return true;
    }
    reply.resolve(result->value().answer);
    for (const Delivery& delivery : result->value().deliveries) {
      if (auto window = app.get_window(delivery.window_label)) {
        window->evaluate_script(delivery_script(delivery));
      }
    }
    return true;
  }

  void on_run_event(AppHandle&, const RunEvent& event) override {
    if (event.kind == RunEventKind::kWindowDestroyed) bus_.forget_window(event.window_label);
  }

 private:
  EventBus bus_;
};

}  // namespace

std::unique_ptr<Facility> make_event_group() {
  return std::make_unique<EventGroup>();
}

}  // namespace oriel
