// The dialog facility's arguments, read and checked before any dialog is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel {

enum class MessageKind { kInfo, kWarning, kError };

// The buttons of a message dialog: a preset or up to three labels of the page's own.
enum class ButtonPreset { kOk, kOkCancel, kYesNo, kYesNoCancel, kCustom };

struct MessageOptions {
  std::optional<std::string> title;
  std::string message;
  MessageKind kind = MessageKind::kInfo;
  ButtonPreset preset = ButtonPreset::kOk;
  // The labels shown, left to right; for presets the standard ones ("Ok", "Cancel", ...).
  std::vector<std::string> buttons;
};

// message {message, title?, kind?: "info"|"warning"|"error", buttons?: "Ok"|"OkCancel"|"YesNo"|
// "YesNoCancel"|[labels]}
Expected<MessageOptions> parse_message_options(std::string_view command, const Json& args);

// The answer for the button at `index`, or for closing the dialog without a choice (nullopt):
// the preset's "Cancel"/"No" ("Ok" for a lone Ok), null for labels of the page's own.
Json message_answer(const MessageOptions& options, std::optional<size_t> index);

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dot; "*" for any
};

struct FileDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;   // open only
  bool directory = false;  // open only
};

// open {title?, defaultPath?, filters?, multiple?, directory?}; save {title?, defaultPath?,
// filters?}
Expected<FileDialogOptions> parse_file_dialog_options(std::string_view command, const Json& args);

// The answer of an open dialog: null when cancelled, else a path, or a list with `multiple`.
Json open_answer(const FileDialogOptions& options,
                 const std::optional<std::vector<std::string>>& paths);

// Replaces the page's alert and confirm with the dialog facility's commands.
std::string dialog_page_script();

}  // namespace oriel
