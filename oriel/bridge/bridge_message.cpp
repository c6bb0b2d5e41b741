/*
 * Turns a command message's text into a command name and an argument object, refusing nesting
 * beyond the bound while reading. It also writes the answer text for a call's result.
 */
#include "bridge/bridge_message.h"

#include "bridge/bounded_json.h"

namespace oriel::detail {

Expected<BridgeMessage> parse_bridge_message(std::string_view text) {
  auto parsed = parse_bounded_json(text, kMaxMessageDepth);
  if (!parsed) {
    // Only the depth refusal gets its own text; every other fault is reported as malformed.
    if (parsed.error() == JsonRefusal::kTooDeep) {
      return fail("command message refused: arrays and objects nested deeper than " +
                  std::to_string(kMaxMessageDepth) + " levels");
    }
    return fail("malformed command message");
  }
  Json& message = *parsed;
  if (!message.is_object()) return fail("malformed command message");
  auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return fail("malformed command message");
  // args starts as an empty object, so an absent or null "args" gives {}, and any other non-object
  // is refused.
  BridgeMessage call{std::move(command->get_ref<std::string&>()), Json::object()};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return fail("malformed command message");
    call.args = std::move(*args);
  }
  return call;
}

std::optional<std::string> bridge_answer(bool ok, const Json& value) {
  // A success with null sends no text, which the page script resolves as null.
  if (ok && value.is_null()) return std::nullopt;
  // Written around the value's own text, so a large value is not copied first.
  std::string answer = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  // The output is compact, and invalid UTF-8 in strings is replaced rather than thrown.
  answer += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  answer += '}';
  return answer;
}

}  // namespace oriel::detail
