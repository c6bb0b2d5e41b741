/*
 * Runs script functions asynchronously in a web view and turns their results into C++ callbacks.
 * when_ready polls every 50 ms until the page defines bench and has finished loading. time_calls
 * then runs bench with a size and a count. It hands back the elapsed milliseconds, or an error
 * text.
 */
#include "page_calls.h"

#include <memory>

namespace bench {
namespace {

// One asynchronous function call in the page, its result handed to `done` (null on failure,
// with the error text).
void call_in_page(WebKitWebView* view, const char* body, GVariant* arguments,
                  std::function<void(JSCValue*, const std::string&)> done) {
  // The callback goes through GLib user data as a heap copy; the completion lambda takes it back
  // into a unique_ptr, so it is freed once, when the call finishes.
  auto* pending = new std::function<void(JSCValue*, const std::string&)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, body, -1, arguments, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(JSCValue*, const std::string&)>> callback(
            static_cast<std::function<void(JSCValue*, const std::string&)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        (*callback)(value, error != nullptr ? error->message : "");
        if (error != nullptr) g_error_free(error);
        if (value != nullptr) g_object_unref(value);
      },
      pending);
}

}  // namespace

std::string bench_script(const std::string& call) {
  // `call` is pasted in as an expression; bench throws on any answer other than null, so a call
  // that fails to reach its handler ends the run instead of being timed.
  return "const call = " + call + R"JS(;
async function bench(size, count) {
  const text = 'x'.repeat(size);
  const started = performance.now();
  for (let i = 0; i < count; i++) {
    const answer = await call(text);
    if (answer !== null) throw new Error('unexpected answer ' + answer);
  }
  return performance.now() - started;
}
)JS";
}

void when_ready(WebKitWebView* view, std::function<void()> ready) {
  call_in_page(view, "return typeof bench === 'function' && document.readyState === 'complete';",
               nullptr, [view, ready](JSCValue* value, const std::string&) {
                 if (value != nullptr && jsc_value_to_boolean(value)) {
                   ready();
                   return;
                 }
                 // Not ready yet: try again in 50 ms, carrying a heap pair of view and callback
                 // that the timeout deletes.
                 g_timeout_add_once(
                     50,
                     [](gpointer data) {
                       auto* retry =
                           static_cast<std::pair<WebKitWebView*, std::function<void()>>*>(data);
                       when_ready(retry->first, std::move(retry->second));
                       delete retry;
                     },
                     new std::pair<WebKitWebView*, std::function<void()>>(view, ready));
               });
}

void time_calls(WebKitWebView* view, int size, int count,
                std::function<void(double ms, const std::string& error)> done) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The dictionary entries become the variables size and count inside the function body.
  g_variant_dict_insert(&arguments, "size", "i", size);
  g_variant_dict_insert(&arguments, "count", "i", count);
  call_in_page(view, "return await bench(size, count);", g_variant_dict_end(&arguments),
               [done](JSCValue* value, const std::string& error) {
                 // A missing or non-number result with no error text, such as undefined, still
                 // counts as a failure.
                 if (value == nullptr || !jsc_value_is_number(value)) {
                   done(0, error.empty() ? "no number came back" : error);
                   return;
                 }
                 done(jsc_value_to_double(value), "");
               });
}

}  // namespace bench
