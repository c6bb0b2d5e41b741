// Developer tools of a WebKit browser view: its inspector.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/devtools.h"

namespace oriel {
namespace {

// Searches containers depth-first and returns the first WebKit view found; only the child list is
// freed, not the widgets.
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

}  // namespace

Expected<Json> toggle_devtools(Window& window) {
  auto* view = find_web_view(static_cast<GtkWidget*>(window.native_handle()));
  if (view == nullptr) return fail("the window has no browser view");
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // With developer extras off, the request is refused rather than turning them on.
  if (!webkit_settings_get_enable_developer_extras(settings)) {
    return fail("developer tools are disabled for this window");
  }
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  // The inspector has a view of its own only while it is open, so a non-null view means it is
  // shown and gets closed; otherwise it is opened.
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return Json();
}

}  // namespace oriel
