/*
 * Reads and checks the dialog commands' arguments into option structs, maps the native dialog's
 * button index or path list back to the page's answer, and supplies the page script that replaces
 * alert and confirm. Each parser stops at the first bad field and returns its error.
 * message_answer relies on the buttons vector keeping the order in which the dialog adds them, one
 * response index per label.
 */
#include "facilities/dialog/dialog_options.h"

#include "commands/args.h"

namespace oriel {

namespace {

constexpr size_t kMaxCustomButtons = 3;

Expected<void> read_buttons(const args::Reader& in, MessageOptions& options) {
  const Json& buttons = in.any("buttons");
  const std::string problem =
      "expected \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\" or a list of 1 to 3 labels";
  // No buttons given: a single Ok, with the preset left at its default kOk.
  if (buttons.is_null()) {
    options.buttons = {"Ok"};
    return {};
  }
  if (buttons.is_string()) {
    const std::string preset = buttons.get<std::string>();
    if (preset == "Ok") {
      // Preset labels put Cancel or No first so the affirmative one is last, the button the GTK
      // dialog makes its default.
      options.preset = ButtonPreset::kOk, options.buttons = {"Ok"};
    } else if (preset == "OkCancel") {
      options.preset = ButtonPreset::kOkCancel, options.buttons = {"Cancel", "Ok"};
    } else if (preset == "YesNo") {
      options.preset = ButtonPreset::kYesNo, options.buttons = {"No", "Yes"};
    } else if (preset == "YesNoCancel") {
      options.preset = ButtonPreset::kYesNoCancel, options.buttons = {"Cancel", "No", "Yes"};
    } else {
      return fail(in.error("buttons", problem));
    }
    return {};
  }
  // Example: a list of four labels, an empty list or a number all give the same error.
  if (!buttons.is_array() || buttons.empty() || buttons.size() > kMaxCustomButtons) {
    return fail(in.error("buttons", problem));
  }
  // The preset is set before the labels are checked; on a bad label the caller drops the
  // half-filled options and returns the error.
  options.preset = ButtonPreset::kCustom;
  for (const Json& label : buttons) {
    if (!label.is_string() || label.get<std::string>().empty()) {
      return fail(in.error("buttons", "every button label must be a non-empty string"));
    }
    options.buttons.push_back(label.get<std::string>());
  }
  return {};
}

Expected<std::vector<FileFilter>> read_filters(const args::Reader& in) {
  const Json& filters = in.any("filters");
  std::vector<FileFilter> out;
  // Missing or null filters mean no filter at all.
  if (filters.is_null()) return out;
  const std::string problem = "expected a list of {name, extensions: [text]}";
  if (!filters.is_array()) return fail(in.error("filters", problem));
  for (const Json& filter : filters) {
    if (!filter.is_object()) return fail(in.error("filters", problem));
    auto name = filter.find("name");
    auto extensions = filter.find("extensions");
    if (name == filter.end() || !name->is_string() || extensions == filter.end() ||
        !extensions->is_array()) {
      return fail(in.error("filters", problem));
    }
    FileFilter entry{name->get<std::string>(), {}};
    for (const Json& extension : *extensions) {
      // Rejecting empty text also keeps front() below valid.
      if (!extension.is_string() || extension.get<std::string>().empty()) {
        return fail(in.error("filters", "every extension must be a non-empty string"));
      }
      std::string text = extension.get<std::string>();
      // One leading dot is removed: ".png" becomes "png", "..png" becomes ".png".
      if (text.front() == '.') text.erase(0, 1);
      entry.extensions.push_back(text);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

Expected<MessageOptions> parse_message_options(std::string_view command, const Json& args) {
  args::Reader in(command, args);
  // Any argument that is not an object is refused before fields are read.
  if (auto object = in.object(); !object) return fail(object.error());
  MessageOptions options;
  auto message = in.string("message");
  if (!message) return fail(message.error());
  options.message = *message;
  auto title = in.optional_string("title");
  if (!title) return fail(title.error());
  options.title = *title;
  auto kind = in.optional_string("kind");
  if (!kind) return fail(kind.error());
  // Without a kind the dialog stays kInfo.
  if (*kind) {
    if (**kind == "info") {
      options.kind = MessageKind::kInfo;
    } else if (**kind == "warning") {
      options.kind = MessageKind::kWarning;
    } else if (**kind == "error") {
      options.kind = MessageKind::kError;
    } else {
      return fail(in.error("kind", "expected \"info\", \"warning\" or \"error\""));
    }
  }
  if (auto buttons = read_buttons(in, options); !buttons) return fail(buttons.error());
  return options;
}

Json message_answer(const MessageOptions& options, std::optional<size_t> index) {
  // Example: with YesNoCancel, index 2 gives "Yes"; closing the dialog (nullopt) or an index past
  // the list gives "Cancel".
  if (index && *index < options.buttons.size()) return options.buttons[*index];
  switch (options.preset) {
    case ButtonPreset::kOk:
      return "Ok";
    case ButtonPreset::kOkCancel:
    case ButtonPreset::kYesNoCancel:
      return "Cancel";
    case ButtonPreset::kYesNo:
      return "No";
    case ButtonPreset::kCustom:
      // Custom labels have no natural cancel answer, so closing yields null.
      return Json();
  }
  return Json();
}

Expected<FileDialogOptions> parse_file_dialog_options(std::string_view command, const Json& args) {
  args::Reader in(command, args);
  if (auto object = in.object(); !object) return fail(object.error());
  FileDialogOptions options;
  auto title = in.optional_string("title");
  if (!title) return fail(title.error());
  options.title = *title;
  auto default_path = in.optional_string("defaultPath");
  if (!default_path) return fail(default_path.error());
  options.default_path = *default_path;
  auto filters = read_filters(in);
  if (!filters) return fail(filters.error());
  options.filters = std::move(filters).value();
  // multiple and directory are read only for open; a save keeps both false whatever the page sent.
  if (command == "open") {
    auto multiple = in.optional_bool("multiple", false);
    if (!multiple) return fail(multiple.error());
    options.multiple = *multiple;
    auto directory = in.optional_bool("directory", false);
    if (!directory) return fail(directory.error());
    options.directory = *directory;
  }
  return options;
}

Json open_answer(const FileDialogOptions& options,
                 const std::optional<std::vector<std::string>>& paths) {
  // Null both for a cancelled dialog and for an empty selection.
  if (!paths || paths->empty()) return Json();
  // With multiple the answer is a list even for a single chosen path.
  if (options.multiple) return Json(*paths);
  return Json(paths->front());
}

// The script does nothing when window.__oriel__ is absent; otherwise alert returns at once and
// confirm returns false at once, each keeping its Promise on the dialog object and logging a
// rejection to the console.
std::string dialog_page_script() {
  return R"JS((function () {
  'use strict';
  var root = window.__oriel__;
  if (!root) return;
  function invoke(command, args) {
    return window.__oriel__.invoke(command, args);
  }
  var dialog = root.dialog = root.dialog || {};
  // alert() no longer blocks the page: the native dialog opens and the page goes on.
  window.alert = function (message) {
    dialog.lastAlert = invoke('plugin:dialog|message', { message: String(message) });
    dialog.lastAlert.catch(function (error) { console.error(error); });
  };
  // confirm() cannot wait for a native answer, so it answers false at once (the safe choice for
  // "are you sure?" questions); the asynchronous answer is kept for pages that want it.
  window.confirm = function (message) {
    dialog.lastConfirm = invoke('plugin:dialog|confirm', { message: String(message) });
    dialog.lastConfirm.catch(function (error) { console.error(error); });
    return false;
  };
})();
)JS";
}

}  // namespace oriel
