// The command bridge's web extension, loaded into each web process of the shell's browser
// views (see bridge_wire.h).
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "page_channel.h"

namespace {

using oriel::bridge_extension::PageChannel;
using oriel::bridge_extension::settle;

// The bridge script, the same for every page of the process.
struct Bootstrap {
  std::string script;
};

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
  if (PageChannel* channel = PageChannel::of(page)) {
    channel->send(message, settle_call);
  } else {
    settle(settle_call, nullptr, "the command bridge has no answer channel");
  }
  g_object_unref(page);
}

void free_page_ref(gpointer data) {
  auto* page_ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(page_ref);
  delete page_ref;
}

// Evaluates the bridge script and hands it `post` for this page.
void install_bridge(JSCContext* context, WebKitWebPage* page, const std::string& script) {
  // The view gets the page's answer channel before any call of the page.
  if (PageChannel::of(page) == nullptr) {
    g_warning("oriel: the command bridge could not be set up: no answer channel");
    return;
  }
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
