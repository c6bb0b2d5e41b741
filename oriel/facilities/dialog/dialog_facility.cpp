// The dialog facility ("dialog"): native message, open and save dialogs, modal to the calling
// window, answered when the user has chosen.
#include <gtk/gtk.h>

#include "commands/command_group.h"
#include "facilities/dialog/dialog_options.h"
#include "facilities/dialog/gtk_dialogs.h"
#include "oriel/app.h"
#include "oriel/facilities.h"

namespace oriel {
namespace {

// Null when the calling window is gone or its handle is not a GtkWindow; the dialog then opens
// with no parent.
GtkWindow* parent_of(AppHandle& app, const Invocation& call) {
  auto window = app.get_window(call.window_label);
  if (!window) return nullptr;
  void* handle = window->native_handle();
  return handle != nullptr && GTK_IS_WINDOW(handle) ? GTK_WINDOW(handle) : nullptr;
}

class DialogFacility final : public Facility {
 public:
  std::string_view name() const override { return "dialog"; }
  std::vector<std::string> page_scripts() const override { return {dialog_page_script()}; }

  // False for any other command, which this facility leaves unanswered.
  bool handle(AppHandle& app, std::string_view command, const Invocation& call,
              const Responder& reply) override {
    if (command == "message" || command == "confirm") {
      message(app, command, call, reply);
    } else if (command == "open" || command == "save") {
      file(app, command, call, reply);
    } else {
      return false;
    }
    return true;
  }

 private:
  static void message(AppHandle& app, std::string_view command, const Invocation& call,
                      const Responder& reply) {
    Json args = call.args;
    // confirm(): an Ok/Cancel question answered with true or false.
    const bool confirm = command == "confirm";
    // Only object arguments get the default; a confirm that names its own buttons keeps them, and
    // non-objects are rejected by the parser.
    if (confirm && args.is_object() && !args.contains("buttons")) args["buttons"] = "OkCancel";
    auto options = parse_message_options(command, args);
    if (!options) {
      reply.reject(Json(options.error()));
      return;
    }
    show_message_dialog(parent_of(app, call), *options,
                        [reply, options = *options, confirm](std::optional<size_t> index) {
                          Json chosen = message_answer(options, index);
                          if (confirm) {
                            // True only for an "Ok" or "Yes" answer; closing an OkCancel confirm
                            // gives "Cancel", so false.
                            reply.resolve(Json(chosen == Json("Ok") || chosen == Json("Yes")));
                          } else {
                            reply.resolve(std::move(chosen));
                          }
                        });
  }

  static void file(AppHandle& app, std::string_view command, const Invocation& call,
                   const Responder& reply) {
    auto options = parse_file_dialog_options(command, call.args);
    if (!options) {
      reply.reject(Json(options.error()));
      return;
    }
    const bool save = command == "save";
    // Save mode or open mode follows the command; open and save otherwise share parsing and the
    // parent lookup.
    show_file_dialog(
        parent_of(app, call), save ? FileDialogMode::kSave : FileDialogMode::kOpen, *options,
        [reply, options = *options, save](std::optional<std::vector<std::string>> paths) {
          if (save) {
            // The first chosen path, or null when the dialog was cancelled or closed.
            reply.resolve(paths && !paths->empty() ? Json(paths->front()) : Json());
          } else {
            reply.resolve(open_answer(options, paths));
          }
        });
  }
};

}  // namespace

std::unique_ptr<Facility> make_dialog_facility() {
  return std::make_unique<DialogFacility>();
}

}  // namespace oriel
