// Bookkeeping of the page event listeners: who listens to which event, and who gets an emit.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel {

// Event names are kept to letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

// Which emits a listener wants: all of them, or only those sent to one label.
struct EventTarget {
  std::optional<std::string> label;  // none: any target
  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// Reads a target as pages send it: absent/null or {kind: "Any"} for any, a label text, or
// {kind: "Window" | "Webview" | "WebviewWindow" | "AnyLabel", label}.
Expected<EventTarget> parse_event_target(std::string_view command, const Json& value);

struct Listener {
  uint64_t event_id;
  std::string event;
  std::string window_label;  // where the listening page lives
  uint64_t handler;          // the page's callback id
  EventTarget target;
};

// One delivery: run `handler` in the page of `window_label` with `message`.
struct Delivery {
  std::string window_label;
  uint64_t handler;
  Json message;  // {event, id, payload}
};

class EventBus {
 public:
  // Returns the new listener's event id.
  uint64_t listen(std::string event, std::string window_label, uint64_t handler,
                  EventTarget target);
  // Removes the listener (any window); false when there was none.
  bool unlisten(std::string_view event, uint64_t event_id);
  // Drops every listener of a window (its pages are gone).
  void forget_window(std::string_view window_label);
  // Deliveries of an emit: to every listener of `event` when `target` is empty, else to the
  // listeners that want any target or exactly this one.
  std::vector<Delivery> deliveries(std::string_view event, const Json& payload,
                                   const std::optional<std::string>& target) const;
  std::vector<Listener> listeners() const;

 private:
  mutable std::mutex mutex_;
  uint64_t next_event_id_ = 1;
  std::vector<Listener> listeners_;
};

}  // namespace oriel
