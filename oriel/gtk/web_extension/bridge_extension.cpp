// The command bridge's web extension, loaded into each web process of the shell's browser
// views (see bridge_wire.h).
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "bridge_wire.h"

namespace {

// The bridge script, the same for every page of the process.
struct Bootstrap {
  std::string script;
};

// settle(answer, failure): the answer's text, or null for a success with the value null; or a
// null answer and the error when no answer came. What settle throws stays in the page.
void settle(JSCValue* settle_call, const char* answer, const char* failure) {
  JSCValue* result = jsc_value_function_call(settle_call, G_TYPE_STRING, answer, G_TYPE_STRING,
                                             failure, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  jsc_context_clear_exception(jsc_value_get_context(settle_call));
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* settle_call = static_cast<JSCValue*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  GVariant* parameters = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("ms"))) {
    const char* answer = nullptr;
    g_variant_get(parameters, "m&s", &answer);
    settle(settle_call, answer, nullptr);
  } else {
    settle(settle_call, nullptr, error != nullptr ? error->message : "malformed command answer");
  }
  if (error != nullptr) g_error_free(error);
  if (reply != nullptr) g_object_unref(reply);
  g_object_unref(settle_call);
}

// post(message, settle): the native half of the page's `invoke`. The settle function is kept
// only until the answer came.
void post(const char* message, JSCValue* settle_call, gpointer data) {
  if (!jsc_value_is_function(settle_call)) return;
  if (message == nullptr || !g_utf8_validate(message, -1, nullptr)) {
    settle(settle_call, nullptr, "malformed command message");
    return;
  }
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
  if (page == nullptr) return;  // the page is closing
  WebKitUserMessage* request =
      webkit_user_message_new(oriel::detail::kInvokeMessage, g_variant_new_string(message));
  webkit_web_page_send_message_to_view(page, request, nullptr, on_answer,
                                       g_object_ref(settle_call));
  g_object_unref(page);
}

void free_page_ref(gpointer data) {
  auto* page_ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(page_ref);
  delete page_ref;
}

// Evaluates the bridge script and hands it `post` for this page.
void install_bridge(JSCContext* context, WebKitWebPage* page, const std::string& script) {
  JSCValue* install =
      jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
  if (jsc_value_is_function(install)) {
    auto* page_ref = new GWeakRef;
    g_weak_ref_init(page_ref, page);
    JSCValue* sender =
        jsc_value_new_function(context, nullptr, G_CALLBACK(post), page_ref, free_page_ref,
                               G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
    JSCValue* result = jsc_value_function_call(install, JSC_TYPE_VALUE, sender, G_TYPE_NONE);
    if (result != nullptr) g_object_unref(result);
    g_object_unref(sender);
  }
  g_object_unref(install);
}

// A new document's window in some world: the page's own world of a top-level document gets
// the bridge before any of its scripts runs.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  install_bridge(context, page, static_cast<const Bootstrap*>(data)->script);
  if (JSCException* exception = jsc_context_get_exception(context)) {
    g_warning("oriel: the command bridge could not be set up: %s",
              jsc_exception_get_message(exception));
    jsc_context_clear_exception(context);
  }
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) return;
  // Lives as long as the process, as does the default world it is connected to.
  auto* bootstrap = new Bootstrap{g_variant_get_string(data, nullptr)};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), bootstrap);
}
