// "webview": each window holds one browser view of the same label, filling its content area.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/command_group.h"
#include "commands/groups.h"
#include "commands/window_json.h"

namespace oriel {
namespace {

WebKitWebView* find_web_view(GtkWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  WebKitWebView* found = nullptr;
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    found = find_web_view(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  return found;
}

Expected<Json> toggle_devtools(Window& window) {
  auto* view = find_web_view(static_cast<GtkWidget*>(window.native_handle()));
  if (view == nullptr) return fail("the window has no browser view");
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (!webkit_settings_get_enable_developer_extras(settings)) {
    return fail("developer tools are disabled for this window");
  }
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return Json();
}

class WebviewGroup final : public CommandGroup {
 public:
  WebviewGroup() : CommandGroup("webview") {
    add("get_all_webviews", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      Json list = Json::array();
      for (const auto& window : app.windows()) {
        list.push_back(Json{{"label", window->label()}, {"windowLabel", window->label()}});
      }
      return list;
    });
    add("webview_position", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return to_json(PhysicalPosition{0, 0});  // relative to the window's content area
    });
    add("webview_size", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return to_json((*window)->inner_size());
    });
    add("internal_toggle_devtools", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return toggle_devtools(**window);
    });
  }
};

}  // namespace

std::unique_ptr<Facility> make_webview_group() {
  return std::make_unique<WebviewGroup>();
}

}  // namespace oriel
