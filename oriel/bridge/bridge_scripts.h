// The page side of the command bridge.
//
// Two scripts run at the start of every top-level document, never in frames:
//  - the world script runs in the bridge's own script world (kBridgeWorldName), which no page
//    script can reach. Only that world holds the native message handler, so frames and the
//    page's own scripts cannot post to it at all.
//  - the page script runs in the page's world and defines `window.__oriel__.invoke(command,
//    args)`, which returns a Promise settled by the native answer.
// The two meet only through the top document: the page script fires kRequestEventName on the
// document with the text "<call id>:<message>", the world script posts the message and fires
// kAnswerEventName with "<call id>:<answer>" ("<call id>:" alone for a success with the value
// null, bridge_message.h). Only text crosses between the worlds (objects
// from another world read as null there), and the world script holds nothing a page could
// take: which document is calling, and from where, the native side learns from the browser
// view.
#pragma once

#include <string>
#include <string_view>

#include "oriel/json.h"

namespace oriel::detail {

inline constexpr std::string_view kBridgeWorldName = "oriel-bridge";
inline constexpr std::string_view kBridgeHandlerName = "oriel";
inline constexpr std::string_view kRequestEventName = "oriel:invoke";
inline constexpr std::string_view kAnswerEventName = "oriel:answer";
// Fired on `window` for every event native code emits: detail = {event, payload}.
inline constexpr std::string_view kPageEventName = "oriel:event";

// Runs in the bridge's own world: relays calls to the native handler.
std::string bridge_world_script();
// Runs in the page's world: window.__oriel__.
std::string bridge_page_script();

// A script (page world) that hands an event to the page's listeners.
std::string event_dispatch_script(std::string_view event, const Json& payload);

}  // namespace oriel::detail
