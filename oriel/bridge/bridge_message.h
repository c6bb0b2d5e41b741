// The native side of the command bridge's wire format.
//
// A call arrives as the JSON text {"command": text, "args": object | null | absent}. The answer
// goes back as the JSON text {"ok": bool, "value": any}, except the most common one, a call
// that succeeded with the value null, which goes back as no text at all (the page sees null;
// see bridge_scripts.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel::detail {

// How deeply arrays and objects may nest in one message, the message object itself included.
// Deeper messages are refused while they are read, before any value is copied or walked.
inline constexpr std::size_t kMaxMessageDepth = 256;

struct BridgeMessage {
  std::string command;
  Json args;  // always an object
};

// The message, or the error text the calling page gets.
Expected<BridgeMessage> parse_bridge_message(std::string_view text);

// The answer's text as the page side expects it; nothing for a success with the value null.
std::optional<std::string> bridge_answer(bool ok, const Json& value);

}  // namespace oriel::detail
