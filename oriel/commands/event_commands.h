// The "event" group's commands over an EventBus, and the page side of event delivery.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/args.h"
#include "commands/event_bus.h"

namespace oriel {

struct EventCommandResult {
  Json answer;
  std::vector<Delivery> deliveries;  // to be run in the pages
};

// listen {event, target?, handler}, unlisten {event, eventId}, emit {event, payload?},
// emit_to {target, event, payload?}. Nothing when `command` is not one of them.
std::optional<Expected<EventCommandResult>> run_event_command(EventBus& bus,
                                                              std::string_view command,
                                                              const Json& args,
                                                              const std::string& window_label);

// The `event` argument, checked against the allowed event-name characters.
Expected<std::string> read_event_name(const args::Reader& in);

// The script that hands one delivery to the page's callback.
std::string delivery_script(const Delivery& delivery);
// Installs window.__oriel__.events in every page. Native code's events arrive as the window
// event `page_event_name` with detail {event, payload} and go to the callbacks registered for
// that event name.
std::string event_page_script(std::string_view page_event_name);

}  // namespace oriel
