#include "bridge/bridge_scripts.h"

#include "bridge/script_text.h"

namespace oriel::detail {

std::string bridge_world_script() {
  // Nothing in this world is reachable from the page: its globals and prototypes are its own.
  // What arrives from the page is only ever read as text.
  return fill_placeholders(R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[@HANDLER@];
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var root = document;
  function answer(id, text) {
    root.dispatchEvent(new CustomEvent(@ANSWER@, {detail: id + ':' + text}));
  }
  root.addEventListener(@REQUEST@, function (event) {
    var text = event.detail;
    if (typeof text !== 'string') return;
    var cut = text.indexOf(':');
    if (cut < 1) return;
    var id = text.slice(0, cut);
    post(text.slice(cut + 1)).then(function (reply) {
      // null stands for a success whose value is null; every other answer is text.
      answer(id, reply === null ? '' : String(reply));
    }, function (error) {
      answer(id, JSON.stringify({ok: false, value: String(error)}));
    });
  });
})();
)JS",
                           {{"@HANDLER@", kBridgeHandlerName},
                            {"@REQUEST@", kRequestEventName},
                            {"@ANSWER@", kAnswerEventName}});
}

std::string bridge_page_script() {
  // What the bridge uses is taken before any page script runs, so a page that later replaces
  // JSON, CustomEvent or dispatchEvent does not break its own calls.
  return fill_placeholders(R"JS((function () {
  'use strict';
  var stringify = JSON.stringify, parse = JSON.parse;
  var Custom = CustomEvent;
  var send = EventTarget.prototype.dispatchEvent.bind(document);
  var pending = Object.create(null);
  var next = 0;
  document.addEventListener(@ANSWER@, function (event) {
    var text = event.detail;
    if (typeof text !== 'string') return;
    var cut = text.indexOf(':');
    var id = text.slice(0, cut);
    var call = pending[id];
    if (call === undefined) return;
    delete pending[id];
    if (cut === text.length - 1) {
      call.resolve(null);
      return;
    }
    var settled;
    try {
      settled = parse(text.slice(cut + 1));
    } catch (error) {
      call.reject(String(error));
      return;
    }
    if (settled.ok) call.resolve(settled.value);
    else call.reject(settled.value);
  });
  function invoke(command, args) {
    var message;
    try {
      message = stringify({command: String(command),
                           args: args === undefined || args === null ? {} : args});
    } catch (error) {
      return Promise.reject(String(error));
    }
    return new Promise(function (resolve, reject) {
      var id = 'c' + ++next;  // a named key: the table stays a plain hash table
      pending[id] = {resolve: resolve, reject: reject};
      send(new Custom(@REQUEST@, {detail: id + ':' + message}));
    });
  }
  function dispatchEvent(event, payload) {
    window.dispatchEvent(new Custom(@EVENT@, {detail: {event: event, payload: payload}}));
  }
  var api = {};
  Object.defineProperty(api, 'invoke', {value: invoke, enumerable: true});
  api.dispatch_event = dispatchEvent;
  Object.defineProperty(window, '__oriel__', {value: api, enumerable: false});
})();
)JS",
                           {{"@REQUEST@", kRequestEventName},
                            {"@ANSWER@", kAnswerEventName},
                            {"@EVENT@", kPageEventName}});
}

std::string event_dispatch_script(std::string_view event, const Json& payload) {
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  return "window.__oriel__ && typeof window.__oriel__.dispatch_event === 'function' && "
         "window.__oriel__.dispatch_event(" +
         dump(Json(std::string(event))) + ", " + dump(payload) + ");";
}

}  // namespace oriel::detail
