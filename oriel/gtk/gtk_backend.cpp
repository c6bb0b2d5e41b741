// The Linux backend: a GTK 3 main loop and WebKitGTK browser views.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/backend.h"
#include "core/created_windows.h"
#include "gtk/gobject_ref.h"
#include "gtk/gtk_window.h"
#include "gtk/main_thread.h"
#include "gtk/packaged_scheme.h"

namespace oriel::gtk {
namespace {

// The context's web processes set up the command bridge in each top-level document with the
// extension shipped beside the executable (web_extension/bridge_wire.h).
void load_bridge_extension(WebKitWebContext* context, const detail::WindowSpec& spec) {
  // The extension folder sits beside the executable. An empty executable_dir means the folder
  // cannot be located, and the error_code overload turns a failed lookup into "missing" instead of
  // throwing.
  const std::filesystem::path folder = spec.executable_dir / ORIEL_WEB_EXTENSIONS_FOLDER;
  std::error_code error;
  if (spec.executable_dir.empty() ||
      !std::filesystem::is_regular_file(folder / ORIEL_BRIDGE_EXTENSION_FILE, error)) {
    // A missing extension is not fatal: the context still serves pages, only without the command
    // bridge.
    std::fprintf(stderr, "oriel: pages have no command bridge: %s is missing\n",
                 (folder / ORIEL_BRIDGE_EXTENSION_FILE).c_str());
    return;
  }
  // The bridge script travels as a string GVariant to
  // webkit_web_extension_initialize_with_user_data in each web process, which ignores any other
  // type.
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(spec.bridge_script.c_str()));
}

class GtkBackend final : public detail::Backend {
 public:
  // host_ is set only after GTK has initialised, and create_window dereferences it, so start must
  // succeed before any window is created.
  Expected<void> start(detail::BackendHost& host) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      return fail("GTK could not be initialised (no display available?)");
    }
    host_ = &host;
    return {};
  }

  // on_ready is queued before gtk_main blocks, so it runs inside the loop once the loop is
  // running.
  void run_loop(std::function<void()> on_ready) override {
    post_to_main(std::move(on_ready));
    gtk_main();
  }

  void quit() override {
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  void post(std::function<void()> task) override { post_to_main(std::move(task)); }

  Expected<std::shared_ptr<Window>> create_window(const detail::WindowSpec& spec) override {
    return windows_.keep(GtkShellWindow::create(spec, web_context_for(spec), *host_, main_thread_));
  }

  void shut_down() override { windows_.destroy_all_silently(); }

 private:
  // One browser runtime per kind of website data: the shared default, an ephemeral one for
  // incognito windows, and one per explicit data folder.
  WebKitWebContext* web_context_for(const detail::WindowSpec& spec) {
    // Incognito takes precedence over a data folder. All incognito windows share one ephemeral
    // context under a fixed key, each data folder gets its own context keyed by its path, and the
    // default context sits under the empty key.
    const WindowConfig& config = *spec.config;
    std::string key = config.incognito        ? std::string("\x01incognito")
                      : config.data_directory ? config.data_directory->string()
                                              : std::string();
    // Contexts are created on first use and kept in contexts_ for the backend's lifetime, so
    // windows with the same key share one web context.
    auto found = contexts_.find(key);
    if (found != contexts_.end()) return found->second.get();
    GObjectRef<WebKitWebContext> context;
    if (config.incognito) {
      context = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    } else if (config.data_directory) {
      std::string folder = config.data_directory->string();
      auto data = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
          "base-data-directory", folder.c_str(), "base-cache-directory", folder.c_str(), nullptr));
      context = GObjectRef<WebKitWebContext>::adopt(
          webkit_web_context_new_with_website_data_manager(data.get()));
    } else {
      context = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new());
    }
    // Only a newly created context is set up here; a cached one already has the scheme and the
    // extension.
    register_packaged_scheme(context.get(), *host_);
    load_bridge_extension(context.get(), spec);
    return contexts_.emplace(key, std::move(context)).first->second.get();
  }

  detail::BackendHost* host_ = nullptr;
  MainThread main_thread_;
  std::map<std::string, GObjectRef<WebKitWebContext>> contexts_;
  detail::CreatedWindows<GtkShellWindow> windows_;
};

}  // namespace
}  // namespace oriel::gtk

namespace oriel::detail {
std::unique_ptr<Backend> make_platform_backend() {
  return std::make_unique<gtk::GtkBackend>();
}
}  // namespace oriel::detail
