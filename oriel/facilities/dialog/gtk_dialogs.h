// Native GTK dialogs that run without blocking the main loop: each one reports its outcome
// once, through `done`, when the user answers or the dialog goes away.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "facilities/dialog/dialog_options.h"

namespace oriel {

// `done` gets the index of the chosen button, or nothing when the dialog was dismissed.
void show_message_dialog(GtkWindow* parent, const MessageOptions& options,
                         std::function<void(std::optional<size_t>)> done);

enum class FileDialogMode { kOpen, kSave };

// `done` gets the chosen paths, or nothing when the dialog was cancelled.
void show_file_dialog(GtkWindow* parent, FileDialogMode mode, const FileDialogOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done);

}  // namespace oriel
