/*
 * Builds GTK message and file-chooser dialogs from parsed options and passes the user's choice to
 * a callback exactly once. Each show function creates the dialog, fills a DialogState with the
 * callback and a read function that turns a GTK response into the outcome, and hands both to
 * run_dialog. run_dialog makes the dialog modal, transient for the parent when one is given, and
 * wires "response" and "destroy" to the shared state. The state is freed by the destroy handler's
 * notify, and its settled flag keeps the callback from running twice.
 */
#include "facilities/dialog/gtk_dialogs.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace oriel {

namespace {

// Owned by the dialog: created with it, deleted when it is destroyed. The first of "response"
// and "destroy" settles the outcome.
template <class Outcome>
struct DialogState {
  // Receives the final outcome, called once.
  std::function<void(Outcome)> done;
  // Converts the dialog and its response id into the outcome.
  std::function<Outcome(GtkDialog*, int response)> read;
  // A response is always followed by destroy; this flag makes the second settle a no-op.
  bool settled = false;

  void settle(Outcome outcome) {
    if (settled) return;
    settled = true;
    done(std::move(outcome));
  }
};

template <class Outcome>
void run_dialog(GtkWidget* dialog, GtkWindow* parent, std::unique_ptr<DialogState<Outcome>> owned) {
  using State = DialogState<Outcome>;
  // Skipped for a null parent, leaving the dialog untied to any window.
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Closing the parent then destroys the dialog, which still settles through the destroy handler.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // Ownership passes to the signal connections; the delete happens only in the destroy handler's
  // notify, since the response handler has none.
  State* state = owned.release();
  g_signal_connect_data(dialog, "response",
                        G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                          auto* state = static_cast<State*>(data);
                          // Settled before destroying, so the default Outcome() sent by the
                          // destroy handler is ignored.
                          state->settle(state->read(self, response));
                          gtk_widget_destroy(GTK_WIDGET(self));
                        }),
                        state, nullptr, static_cast<GConnectFlags>(0));
  // Destroy without a prior response, such as the parent closing, settles with an empty outcome,
  // which the callers treat as cancelled.
  g_signal_connect_data(
      dialog, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<State*>(data)->settle(Outcome()); }),
      state, +[](gpointer data, GClosure*) { delete static_cast<State*>(data); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Any kind other than warning or error shows as info.
GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::kError:
      return GTK_MESSAGE_ERROR;
    case MessageKind::kInfo:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// GTK patterns are case-sensitive; "*.[pP][nN][gG]" matches any case of ".png".
std::string extension_pattern(const std::string& extension) {
  // "*" stays a bare wildcard that matches every file.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  // Example: "png" becomes "*.[pP][nN][gG]".
  for (char c : extension) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (g_ascii_isalpha(byte)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(byte));
      pattern += static_cast<char>(g_ascii_toupper(byte));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The error_code overloads never throw; an unreadable path just counts as not a directory and not
// existing.
void apply_default_path(GtkFileChooser* chooser, FileDialogMode mode, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target(path);
  if (fs::is_directory(target, error)) {
    gtk_file_chooser_set_current_folder(chooser, target.c_str());
    return;
  }
  // Example: "/home/u/report.txt" in save mode opens /home/u, if it exists, with "report.txt"
  // filled in as the name.
  fs::path folder = target.parent_path();
  if (!folder.empty() && fs::is_directory(folder, error)) {
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  if (mode == FileDialogMode::kSave) {
    if (!target.filename().empty()) {
      gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
    }
  } else if (fs::exists(target, error)) {
    gtk_file_chooser_set_filename(chooser, target.c_str());
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // GTK returns a newly allocated list of newly allocated names; each is copied, then the whole
  // list is freed with g_free.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
  }
  g_slist_free_full(names, g_free);
  return paths;
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageOptions& options,
                         std::function<void(std::optional<size_t>)> done) {
  using Outcome = std::optional<size_t>;
  // GTK_BUTTONS_NONE so only the option buttons appear; "%s" keeps the message text from being
  // read as a format string.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(options.kind),
                                             GTK_BUTTONS_NONE, "%s", options.message.c_str());
  if (options.title) gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
  for (size_t index = 0; index < options.buttons.size(); ++index) {
    // Each button's response id is its index in options.buttons, which is what read maps back.
    gtk_dialog_add_button(GTK_DIALOG(dialog), options.buttons[index].c_str(),
                          static_cast<int>(index));
  }
  // The last button is the affirmative one: Return chooses it.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(options.buttons.size()) - 1);
  auto state = std::make_unique<DialogState<Outcome>>();
  state->done = std::move(done);
  // Any id outside 0..count-1, such as a close from Escape or the window manager, means no choice.
  state->read = [count = options.buttons.size()](GtkDialog*, int response) -> Outcome {
    if (response >= 0 && static_cast<size_t>(response) < count)
      return static_cast<size_t>(response);
    return std::nullopt;
  };
  run_dialog(dialog, parent, std::move(state));
}

void show_file_dialog(GtkWindow* parent, FileDialogMode mode, const FileDialogOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done) {
  using Outcome = std::optional<std::vector<std::string>>;
  const bool save = mode == FileDialogMode::kSave;
  // Save wins over directory; directory selects folders; otherwise files are opened.
  GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* default_title = save ? "Save File" : options.directory ? "Open Folder" : "Open File";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title ? options.title->c_str() : default_title, parent, action, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  // Return accepts the current selection.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Local only, so each chosen file name is a real filesystem path.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (save) {
    // GTK asks before a save overwrites an existing file.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  } else {
    gtk_file_chooser_set_select_multiple(chooser, options.multiple ? TRUE : FALSE);
  }
  if (options.default_path && !options.default_path->empty()) {
    apply_default_path(chooser, mode, *options.default_path);
  }
  for (const FileFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes the floating ref
  }
  auto state = std::make_unique<DialogState<Outcome>>();
  state->done = std::move(done);
  state->read = [](GtkDialog* self, int response) -> Outcome {
    // Any response but Accept, including Cancel and a close, gives an empty outcome.
    if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
    return chosen_paths(GTK_FILE_CHOOSER(self));
  };
  run_dialog(dialog, parent, std::move(state));
}

}  // namespace oriel
