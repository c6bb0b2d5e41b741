/*
 * Produces the JavaScript for the page side of the command bridge. The bridge script installs a
 * hidden __oriel__ object whose invoke sends a JSON message through `post` and returns a Promise.
 * The event script raises a native event on the page through that object's dispatch_event.
 */
#include "bridge/bridge_scripts.h"

#include "bridge/script_text.h"

namespace oriel::detail {

// The text is a function expression to be called with `post`. Its callback gets a failure string,
// null for an answer without text, or the answer JSON {ok, value}, which settles the Promise.
// Undefined or null args are sent as {}. __oriel__ and invoke use defineProperty defaults, so they
// are neither writable nor configurable. @EVENT@ is replaced with kPageEventName.
std::string bridge_script() {
  // It runs before any page script, so what it keeps (JSON, Promise, CustomEvent, `post`) is
  // the original; a page that later replaces globals or prototypes does not change its calls.
  return fill_placeholders(R"JS((function (post) {
  'use strict';
  var stringify = JSON.stringify, parse = JSON.parse;
  var Pending = Promise;
  var Custom = CustomEvent;
  function settler(resolve, reject) {
    return function (answer, failure) {
      if (typeof failure === 'string') {
        reject(failure);
        return;
      }
      if (answer === null) {
        resolve(null);
        return;
      }
      var settled;
      try {
        settled = parse(answer);
      } catch (error) {
        reject(String(error));
        return;
      }
      if (settled.ok) resolve(settled.value);
      else reject(settled.value);
    };
  }
  function invoke(command, args) {
    return new Pending(function (resolve, reject) {
      var message;
      try {
        message = stringify({command: String(command),
                             args: args === undefined || args === null ? {} : args});
      } catch (error) {
        reject(String(error));
        return;
      }
      post(message, settler(resolve, reject));
    });
  }
  function dispatchEvent(event, payload) {
    window.dispatchEvent(new Custom(@EVENT@, {detail: {event: event, payload: payload}}));
  }
  var api = {};
  Object.defineProperty(api, 'invoke', {value: invoke, enumerable: true});
  api.dispatch_event = dispatchEvent;
  Object.defineProperty(window, '__oriel__', {value: api, enumerable: false});
})
)JS",
                           {{"@EVENT@", kPageEventName}});
}

// The event name is written as a JSON string, so it arrives quoted and escaped. The guard makes
// the script do nothing on a page without the bridge.
std::string event_dispatch_script(std::string_view event, const Json& payload) {
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  return "window.__oriel__ && typeof window.__oriel__.dispatch_event === 'function' && "
         "window.__oriel__.dispatch_event(" +
         dump(Json(std::string(event))) + ", " + dump(payload) + ");";
}

}  // namespace oriel::detail
