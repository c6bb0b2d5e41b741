// The page side of the command bridge.
//
// The bridge script is a function expression. The browser view evaluates it in the page's own
// world of every top-level document, before any page script runs, and calls the result with
// its native sender `post(message, settle)`; frames never get it. The script keeps `post` to
// itself and defines `window.__oriel__.invoke(command, args)`, which returns a Promise that the
// native side settles through `settle(answer, failure)`: with the answer's text, or a null
// answer for a success with the value null (bridge_message.h), or a null answer and the error
// text when no answer came. Which document is calling, and from where, the native side learns
// from the browser view, never from the page.
#pragma once

#include <string>
#include <string_view>

#include "oriel/json.h"

namespace oriel::detail {

// Fired on `window` for every event native code emits: detail = {event, payload}.
inline constexpr std::string_view kPageEventName = "oriel:event";

// The bridge script: `(function (post) { ... })`, which defines window.__oriel__.
std::string bridge_script();

// A script (page world) that hands an event to the page's listeners.
std::string event_dispatch_script(std::string_view event, const Json& payload);

}  // namespace oriel::detail
