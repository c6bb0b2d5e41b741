/*
 * Turns the "event" group's page commands into EventBus calls and builds the scripts that carry
 * deliveries back into pages. run_event_command first returns nothing for names outside the four
 * event commands, then requires an object and a valid event name before branching. listen
 * registers a page handler and answers the bus's id, unlisten removes one, and emit and emit_to
 * answer null and return the bus's deliveries. The caller runs each delivery as delivery_script in
 * its window, which calls events.deliver in the JavaScript that event_page_script installs;
 * without that script the delivery does nothing.
 */
#include "commands/event_commands.h"

#include "bridge/script_text.h"
#include "commands/args.h"

namespace oriel {

namespace {

// Rejecting negatives before the cast keeps -1 from wrapping to a huge uint64_t handler or event
// id.
Expected<uint64_t> non_negative(const args::Reader& in, std::string_view key) {
  auto value = in.integer(key);
  if (!value) return fail(value.error());
  if (*value < 0) return fail(in.error(key, "expected a non-negative integer"));
  return static_cast<uint64_t>(*value);
}

}  // namespace

// A missing or non-string `event` fails with the reader's own error; a string holding any
// character outside the allowed set fails with the message below.
Expected<std::string> read_event_name(const args::Reader& in) {
  auto event = in.string("event");
  if (!event) return event;
  if (!is_valid_event_name(*event)) {
    return fail(
        in.error("event", "event names may only hold letters, digits, `-`, `/`, `:` and `_`"));
  }
  return event;
}

std::optional<Expected<EventCommandResult>> run_event_command(EventBus& bus,
                                                              std::string_view command,
                                                              const Json& args,
                                                              const std::string& window_label) {
  using Result = Expected<EventCommandResult>;
  args::Reader in(command, args);
  // Returning nullopt rather than an error tells the caller the command belongs to another group.
  if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") {
    return std::nullopt;
  }
  // The object check runs before any key is read, so non-object arguments produce one error rather
  // than a failure per key.
  if (auto object = in.object(); !object) return Result(fail(object.error()));
  auto event = read_event_name(in);
  if (!event) return Result(fail(event.error()));

  if (command == "listen") {
    auto handler = non_negative(in, "handler");
    if (!handler) return Result(fail(handler.error()));
    // The bus gets the event, the calling window's label, the page-side handler id and the parsed
    // target; the id it returns is what the page sends back later as `eventId`.
    auto target = parse_event_target(command, in.any("target"));
    if (!target) return Result(fail(target.error()));
    uint64_t id = bus.listen(*event, window_label, *handler, *target);
    return Result(EventCommandResult{Json(id), {}});
  }
  if (command == "unlisten") {
    auto event_id = non_negative(in, "eventId");
    if (!event_id) return Result(fail(event_id.error()));
    bus.unlisten(*event, *event_id);  // removing twice is harmless
    return Result(EventCommandResult{Json(), {}});
  }
  // For plain emit the target stays empty; emit_to fills it with the label of the parsed target
  // before asking the bus for deliveries.
  std::optional<std::string> target;
  if (command == "emit_to") {
    const Json& target_arg = in.any("target");
    // A JSON null `target` counts as missing, the same as an absent key.
    if (target_arg.is_null())
      return Result(fail(in.error("target", "missing required key `target`")));
    auto parsed = parse_event_target(command, target_arg);
    if (!parsed) return Result(fail(parsed.error()));
    target = parsed->label;
  }
  // The answer is null; deliveries are handed back instead of run here so the caller, which holds
  // the windows, evaluates them.
  return Result(EventCommandResult{Json(), bus.deliveries(*event, in.any("payload"), target)});
}

// The script checks window.__oriel__.events before calling deliver, so a page without the event
// script ignores it; for handler 7 the call reads deliver(7,<message literal>).
std::string delivery_script(const Delivery& delivery) {
  return "(function(){var o=window.__oriel__;if(o&&o.events)o.events.deliver(" +
         std::to_string(delivery.handler) + "," + detail::script_literal(delivery.message) +
         ");})();";
}

// fill_placeholders puts page_event_name where @PAGE_EVENT@ stands. The script returns early when
// events are already installed, so a second run keeps the first callbacks map. listen registers
// the callback before invoking and unregisters it when the invoke rejects, so a failed listen
// leaves no stale callback. Handler ids start at 1, and messages from dispatch carry id 0.
std::string event_page_script(std::string_view page_event_name) {
  return detail::fill_placeholders(R"JS((function () {
  'use strict';
  var root = window.__oriel__;
  if (!root || root.events) return;
  var callbacks = new Map();
  var nextHandler = 1;
  function invoke(command, args) {
    return window.__oriel__.invoke(command, args);
  }
  function call(fn, message) {
    try { fn(message); } catch (error) { console.error(error); }
  }
  var events = {
    // Registers a callback native code may run; returns its handler id.
    register: function (fn, eventName) {
      var id = nextHandler++;
      callbacks.set(id, { fn: fn, event: eventName });
      return id;
    },
    unregister: function (id) { callbacks.delete(id); },
    // Runs one callback (a delivery of the event bus).
    deliver: function (id, message) {
      var entry = callbacks.get(id);
      if (entry) call(entry.fn, message);
    },
    // Runs every callback registered for an event name (events sent by native code).
    dispatch: function (eventName, payload) {
      callbacks.forEach(function (entry) {
        if (entry.event === eventName) call(entry.fn, { event: eventName, id: 0, payload: payload });
      });
    },
    // listen(event, fn[, target]) resolves to a function that stops listening.
    listen: function (eventName, fn, target) {
      var handler = events.register(fn, eventName);
      return invoke('plugin:event|listen', { event: eventName, target: target || { kind: 'Any' }, handler: handler })
        .then(function (eventId) {
          return function () {
            events.unregister(handler);
            return invoke('plugin:event|unlisten', { event: eventName, eventId: eventId });
          };
        }, function (error) { events.unregister(handler); throw error; });
    },
    emit: function (eventName, payload) {
      return invoke('plugin:event|emit', { event: eventName, payload: payload });
    },
    emitTo: function (target, eventName, payload) {
      return invoke('plugin:event|emit_to', { target: target, event: eventName, payload: payload });
    }
  };
  root.events = events;
  // Events sent by native code arrive as one window event per emit.
  window.addEventListener(@PAGE_EVENT@, function (event) {
    if (event.detail) events.dispatch(event.detail.event, event.detail.payload);
  });
})();
)JS",
                                   {{"@PAGE_EVENT@", page_event_name}});
}

}  // namespace oriel
