/*
 * Builds the page-side bridge script and handles the text that crosses the bridge: parsing a
 * page's request, encoding the native answer, making scripts that hand events to the page, and
 * making the per-process hex key the script embeds. The script is a template whose placeholders
 * are filled with JSON-encoded strings, so each value arrives as a quoted, escaped JavaScript
 * literal.
 */
#include "core/bridge_script.h"

#include <array>
#include <random>

namespace oriel::detail {

std::string bridge_script(std::string_view key) {
  // Everything the bridge needs is captured before any page script runs, so a page that
  // replaces JSON or the handler object later cannot reroute calls.
  std::string script = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[@HANDLER@];
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify, parse = JSON.parse;
  var key = @KEY@;
  function invoke(command, args) {
    var message;
    try {
      message = stringify({key: key, command: String(command),
                           args: args === undefined || args === null ? {} : args});
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message).then(function (answer) {
      var settled = parse(answer);
      if (settled.ok) return settled.value;
      throw settled.value;
    });
  }
  function dispatchEvent(event, payload) {
    window.dispatchEvent(new CustomEvent(@EVENT@, {detail: {event: event, payload: payload}}));
  }
  var api = {};
  Object.defineProperty(api, 'invoke', {value: invoke, enumerable: true});
  api.dispatch_event = dispatchEvent;
  Object.defineProperty(window, '__oriel__', {value: api, enumerable: false});
})();
)JS";
  auto replace = [&](std::string_view placeholder, const std::string& value) {
    // Each placeholder appears once in the template, and find locates that occurrence.
    script.replace(script.find(placeholder), placeholder.size(), value);
  };
  replace("@HANDLER@", Json(std::string(kBridgeHandlerName)).dump());
  replace("@KEY@", Json(std::string(key)).dump());
  replace("@EVENT@", Json(std::string(kPageEventName)).dump());
  return script;
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an
  // object, so the message yields nothing.
  if (!message.is_object()) return std::nullopt;
  auto key = message.find("key");
  auto command = message.find("command");
  if (key == message.end() || !key->is_string()) return std::nullopt;
  if (command == message.end() || !command->is_string()) return std::nullopt;
  BridgeMessage parsed{key->get<std::string>(), command->get<std::string>(), Json::object()};
  // Missing or null args become an empty object; any other non-object value, such as an array,
  // makes the whole message invalid.
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return std::nullopt;
    parsed.args = std::move(*args);
  }
  return parsed;
}

std::string bridge_answer(bool ok, const Json& value) {
  // The replace handler substitutes invalid UTF-8 instead of throwing, so an answer string is
  // always produced.
  return Json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string event_dispatch_script(std::string_view event, const Json& payload) {
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  // The guards make the script do nothing in a page where the bridge never ran.
  return "window.__oriel__ && typeof window.__oriel__.dispatch_event === 'function' && "
         "window.__oriel__.dispatch_event(" +
         dump(Json(std::string(event))) + ", " + dump(payload) + ");";
}

std::string make_bridge_key() {
  std::random_device source;
  std::string key;
  constexpr std::string_view kHex = "0123456789abcdef";
  // Eight 32-bit draws of eight four-bit digits each give 64 hex characters, the lowest digit of
  // each draw first.
  for (int word = 0; word < 8; ++word) {
    uint32_t bits = source();
    for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) key.push_back(kHex[bits & 0xf]);
  }
  return key;
}

}  // namespace oriel::detail
