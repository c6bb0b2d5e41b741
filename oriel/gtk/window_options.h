// Applies a window record to a fresh GTK window and its browser view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "oriel/config.h"
#include "oriel/icon.h"

namespace oriel::gtk {

// Everything that must be set before the window is shown.
void apply_window_options(GtkWindow* window, const WindowConfig& config,
                          const std::optional<Icon>& icon);
void apply_view_options(WebKitWebView* view, const WindowConfig& config);
// What can only be set once the toolkit window exists (window-manager functions).
void apply_realized_options(GtkWindow* window, bool maximizable, bool minimizable, bool closable,
                            bool resizable);
// Puts the browser view into the window, filling its content area. The view is sized and
// placed with the window but stays off the screen until reveal_view(): a view on the screen
// whose web process has not answered yet makes the window's drawing wait for that process.
void place_view(GtkWindow* window, GtkWidget* view);
// Puts the browser view on the screen; does nothing when it is there already.
void reveal_view(GtkWidget* view);
// Makes the window show what it should once its widgets are in place.
void show_window(GtkWindow* window, GtkWidget* view, const WindowConfig& config);

}  // namespace oriel::gtk
