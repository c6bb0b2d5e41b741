// "webview": each window holds one browser view of the same label, filling its content area.
#include "commands/command_group.h"
#include "commands/devtools.h"
#include "commands/groups.h"
#include "commands/window_json.h"

namespace oriel {
namespace {

// Webviews are reported through the windows, one per window under the same label.
class WebviewGroup final : public CommandGroup {
 public:
  WebviewGroup() : CommandGroup("webview") {
    // Each entry carries the window's label twice, as the webview label and as `windowLabel`; the
    // arguments are ignored.
    add("get_all_webviews", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      Json list = Json::array();
      for (const auto& window : app.windows()) {
        list.push_back(Json{{"label", window->label()}, {"windowLabel", window->label()}});
      }
      return list;
    });
    // The window lookup still runs, so an unknown label fails instead of answering {0, 0}.
    add("webview_position", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return to_json(PhysicalPosition{0, 0});  // relative to the window's content area
    });
    // Because the view fills the content area, its size is the window's inner size.
    add("webview_size", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return to_json((*window)->inner_size());
    });
    // Resolves the target window, then answers whatever toggle_devtools returns for it.
    add("internal_toggle_devtools", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return toggle_devtools(**window);
    });
  }
};

}  // namespace

std::unique_ptr<Facility> make_webview_group() {
  return std::make_unique<WebviewGroup>();
}

}  // namespace oriel
