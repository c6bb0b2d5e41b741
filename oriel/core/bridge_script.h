// The page side of the command bridge and the format of its messages.
//
// The bridge script runs at the start of every top-level document (never in frames). It
// defines `window.__oriel__.invoke(command, args)`, which posts
// {"key", "command", "args"} as JSON text to the native handler named kBridgeHandlerName and
// returns a Promise settled by the native answer {"ok": bool, "value": any}. The key is a
// per-process secret that only the top-level script knows, so a frame that reaches the
// message handler directly is told apart from the document the browser view reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "oriel/json.h"

namespace oriel::detail {

inline constexpr std::string_view kBridgeHandlerName = "oriel";
// Fired on `window` for every emitted event: detail = {event, payload}.
inline constexpr std::string_view kPageEventName = "oriel:event";

std::string bridge_script(std::string_view key);

struct BridgeMessage {
  std::string key;
  std::string command;
  Json args;  // always an object
};

// Nothing when the text is not a well-formed bridge message.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The native answer as the page side expects it.
std::string bridge_answer(bool ok, const Json& value);

// A script that hands an event to the page's listeners.
std::string event_dispatch_script(std::string_view event, const Json& payload);

// A fresh random key (hex) for one process.
std::string make_bridge_key();

}  // namespace oriel::detail
