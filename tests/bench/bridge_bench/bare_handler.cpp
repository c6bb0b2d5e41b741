/*
 * Registers one reply-capable script-message handler under kHandler and routes its signal to
 * on_message. Then it loads the given script inside an inline page, in a new 1280x800 window.
 */
#include "bare_handler.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace bench {
namespace {

constexpr const char* kHandler = "bare";

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), &g_free);
  // Parsed with exceptions off, so malformed text gives a discarded value rather than a throw; the
  // result is unused, and only the parse cost counts.
  const nlohmann::json message = nlohmann::json::parse(text.get(), nullptr, false);
  (void)message;
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  // Returning TRUE marks the message as answered through `reply`.
  return TRUE;
}

}  // namespace

WebKitWebView* open_bare_view(const char* page_script) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                         nullptr);
  // The signal detail "bare" must match kHandler, or messages never reach on_message.
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                   nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  const std::string html =
      std::string("<!doctype html><html><body><script>") + page_script + "</script></body></html>";
  // The base URI gives the inline page a localhost origin.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "http://localhost/");
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace bench
