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
// Makes the window show what it should once its widgets are in place.
void show_window(GtkWindow* window, GtkWidget* view, const WindowConfig& config);

}  // namespace oriel::gtk
