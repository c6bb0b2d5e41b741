/*
 * Turns a WindowConfig into GTK window and WebKit view settings, in stages. apply_window_options
 * and apply_view_options run before the window is shown. apply_realized_options needs the toolkit
 * window and returns without effect until it exists. place_view packs the view into a box and
 * keeps it unmapped until reveal_view. Fractional sizes and positions are rounded to whole logical
 * pixels.
 */
#include "gtk/window_options.h"

#include <cmath>

namespace oriel::gtk {
namespace {

int logical(double value) {
  // Rounds half away from zero: 799.5 becomes 800 and 799.4 becomes 799.
  return static_cast<int>(std::lround(value));
}

void apply_size_limits(GtkWindow* window, const WindowConfig& config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (config.min_width || config.min_height) {
    geometry.min_width = logical(config.min_width.value_or(0));
    geometry.min_height = logical(config.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    // When only one maximum is given, the other side gets G_MAXINT16 (32767), so only that axis is
    // capped; a missing minimum becomes 0.
    geometry.max_width = config.max_width ? logical(*config.max_width) : G_MAXINT16;
    geometry.max_height = config.max_height ? logical(*config.max_height) : G_MAXINT16;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
}

void apply_transparency(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  // Without an RGBA visual the window keeps its default visual and stays opaque. App-paintable
  // stops GTK from drawing the theme background over the see-through area.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

}  // namespace

void apply_window_options(GtkWindow* window, const WindowConfig& config,
                          const std::optional<Icon>& icon) {
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, logical(config.width), logical(config.height));
  apply_size_limits(window, config);
  gtk_window_set_resizable(window, config.resizable);
  // Centering takes precedence over an explicit position, and a position is applied only when both
  // x and y are given.
  if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (config.x && config.y) {
    gtk_window_move(window, logical(*config.x), logical(*config.y));
  }
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_keep_above(window, config.always_on_top);
  // Always-on-top wins: asking for both leaves the window kept above and not kept below.
  gtk_window_set_keep_below(window, config.always_on_bottom && !config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.transparent) apply_transparency(window);
  // The size check is done in size_t, so width times height cannot overflow int. A 16×16 icon, for
  // example, needs at least 1024 bytes of tightly packed RGBA, each row width × 4 bytes long.
  if (icon && icon->width > 0 && icon->height > 0 &&
      icon->rgba.size() >= size_t{icon->width} * icon->height * 4) {
    // The pixels stay in constant storage; the pixbuf only points at them.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_icon(window, pixbuf);
    // gtk_window_set_icon takes its own reference, so the local one is dropped here.
    g_object_unref(pixbuf);
  }
}

void apply_view_options(WebKitWebView* view, const WindowConfig& config) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
#ifdef NDEBUG
  // Developer extras are on by default only in builds without NDEBUG; an explicit devtools setting
  // overrides this either way.
  constexpr bool kDevtoolsByDefault = false;
#else
  constexpr bool kDevtoolsByDefault = true;
#endif
  webkit_settings_set_enable_developer_extras(settings,
                                              config.devtools.value_or(kDevtoolsByDefault));
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  // Transparency wins over a background colour: the view then gets fully transparent black.
  // Otherwise each 0–255 channel is scaled to 0–1, so 128 becomes about 0.502.
  if (config.transparent || config.background_color) {
    GdkRGBA color{0, 0, 0, 0};
    if (config.background_color && !config.transparent) {
      const Color& c = *config.background_color;
      color = GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    }
    webkit_web_view_set_background_color(view, &color);
  }
}

void apply_realized_options(GtkWindow* window, bool maximizable, bool minimizable, bool closable,
                            bool resizable) {
  // When all three are allowed, the window manager's defaults are left untouched.
  if (maximizable && minimizable && closable) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window == nullptr) return;
  // Window-manager functions: what the title bar offers (honoured by most X11 managers).
  int functions = GDK_FUNC_MOVE;
  if (resizable) functions |= GDK_FUNC_RESIZE;
  // Maximizing is offered only for a resizable window. For example, resizable false, maximizable
  // and minimizable true, closable false yields MOVE and MINIMIZE.
  if (maximizable && resizable) functions |= GDK_FUNC_MAXIMIZE;
  if (minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
}

void place_view(GtkWindow* window, GtkWidget* view) {
  // A window maps its child whatever that child's own visibility says; a box in between
  // keeps an unrevealed view unmapped.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
  gtk_widget_set_child_visible(view, FALSE);
  gtk_container_add(GTK_CONTAINER(window), box);
  // Only the box is shown here. The view is shown by show_window and mapped once reveal_view makes
  // it child-visible.
  gtk_widget_show(box);
}

void reveal_view(GtkWidget* view) {
  if (!gtk_widget_get_child_visible(view)) gtk_widget_set_child_visible(view, TRUE);
}

void show_window(GtkWindow* window, GtkWidget* view, const WindowConfig& config) {
  // The view is shown before the window, so that it is part of the window's first mapping.
  gtk_widget_show(view);
  if (config.focus) gtk_widget_grab_focus(view);
  if (config.visible) gtk_widget_show(GTK_WIDGET(window));
}

}  // namespace oriel::gtk
