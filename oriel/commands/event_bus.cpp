/*
 * Checks the event names and targets that pages send, and keeps the listener registry behind one
 * mutex. `listen` hands out increasing ids starting at 1. `deliveries` turns an emit into one
 * Delivery per matching listener, built under the lock so the caller can dispatch without holding
 * it.
 */
#include "commands/event_bus.h"

#include <algorithm>
#include <cctype>

#include "commands/args.h"

namespace oriel {

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    // The unsigned char cast keeps negative char values away from isalnum.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' ||
           c == '_';
  });
}

Expected<EventTarget> parse_event_target(std::string_view command, const Json& value) {
  if (value.is_null()) return EventTarget{};
  if (value.is_string()) return EventTarget{value.get<std::string>()};
  const std::string problem =
      "expected a label or an object {kind: \"Any\" | \"AnyLabel\" | \"Window\" | \"Webview\" | "
      "\"WebviewWindow\", label}";
  if (!value.is_object()) return fail(args::invalid(command, "target", problem));
  auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) {
    return fail(args::invalid(command, "target", problem));
  }
  const std::string kind_text = kind->get<std::string>();
  // "Any" needs no label. The other four kinds all reduce to a bare label, so the kind is not kept
  // after it is checked.
  if (kind_text == "Any") return EventTarget{};
  if (kind_text != "AnyLabel" && kind_text != "Window" && kind_text != "Webview" &&
      kind_text != "WebviewWindow") {
    return fail(args::invalid(command, "target", problem));
  }
  auto label = value.find("label");
  if (label == value.end() || !label->is_string()) {
    return fail(
        args::invalid(command, "target", "a target of kind " + kind_text + " needs a label"));
  }
  return EventTarget{label->get<std::string>()};
}

uint64_t EventBus::listen(std::string event, std::string window_label, uint64_t handler,
                          EventTarget target) {
  std::lock_guard lock(mutex_);
  // Ids are never rewound, so a removed listener's id is not reused during the bus's lifetime.
  uint64_t id = next_event_id_++;
  listeners_.push_back(
      Listener{id, std::move(event), std::move(window_label), handler, std::move(target)});
  return id;
}

bool EventBus::unlisten(std::string_view event, uint64_t event_id) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& listener) {
    // Both id and event must match: the right id under another event name returns false.
    return listener.event_id == event_id && listener.event == event;
  });
  if (found == listeners_.end()) return false;
  listeners_.erase(found);
  return true;
}

void EventBus::forget_window(std::string_view window_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_,
                [&](const Listener& listener) { return listener.window_label == window_label; });
}

std::vector<Delivery> EventBus::deliveries(std::string_view event, const Json& payload,
                                           const std::optional<std::string>& target) const {
  std::lock_guard lock(mutex_);
  std::vector<Delivery> out;
  for (const Listener& listener : listeners_) {
    if (listener.event != event) continue;
    // An emit with no target reaches every listener of the event, and a listener with no label
    // takes any target. For target "main", listeners labelled "settings" are skipped, while "main"
    // and unlabelled ones are kept.
    if (target && listener.target.label && *listener.target.label != *target) continue;
    out.push_back(
        Delivery{listener.window_label, listener.handler,
                 Json{{"event", listener.event}, {"id", listener.event_id}, {"payload", payload}}});
  }
  return out;
}

std::vector<Listener> EventBus::listeners() const {
  std::lock_guard lock(mutex_);
  return listeners_;
}

}  // namespace oriel
