// What the browser views' web processes and the shell say to each other for the command bridge.
//
// The bridge's web extension (bridge_extension.cpp) runs in every web process. In the page's own
// world of each top-level document, before any page script, it evaluates the bridge script the
// shell handed it (a function expression) and calls the result with one native function,
// `post(message, settle)`. `post` sends the message text to the browser view as the user message
// kInvokeMessage with a string parameter; the view answers with a maybe-string: nothing for a
// success with the value null, else the answer's text (bridge/bridge_message.h). `settle` is then
// called with the answer (text or null), or with (null, error text) when no answer came.
// Frames never get `post`: only the top document can reach the bridge.
#pragma once

namespace oriel::detail {

inline constexpr const char* kInvokeMessage = "oriel:invoke";
inline constexpr const char* kAnswerMessage = "oriel:answer";

}  // namespace oriel::detail
