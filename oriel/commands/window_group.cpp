// "window": the granted window queries and the maximize toggle of a drag region.
#include "commands/args.h"
#include "commands/command_group.h"
#include "commands/groups.h"
#include "commands/window_json.h"

namespace oriel {
namespace {

class WindowGroup final : public CommandGroup {
 public:
  // Most commands go through query, so they share the window lookup and its errors;
  // monitor_from_point, get_all_windows and internal_toggle_maximize use add directly.
  WindowGroup() : CommandGroup("window") {
    query("title", [](const Window& w) { return Json(w.title()); });
    query("inner_size", [](const Window& w) { return to_json(w.inner_size()); });
    query("outer_size", [](const Window& w) { return to_json(w.outer_size()); });
    query("inner_position", [](const Window& w) { return to_json(w.inner_position()); });
    query("outer_position", [](const Window& w) { return to_json(w.outer_position()); });
    query("scale_factor", [](const Window& w) { return Json(w.scale_factor()); });
    query("is_fullscreen", [](const Window& w) { return Json(w.is_fullscreen()); });
    query("is_minimized", [](const Window& w) { return Json(w.is_minimized()); });
    query("is_maximized", [](const Window& w) { return Json(w.is_maximized()); });
    query("is_focused", [](const Window& w) { return Json(w.is_focused()); });
    query("is_decorated", [](const Window& w) { return Json(w.is_decorated()); });
    query("is_resizable", [](const Window& w) { return Json(w.is_resizable()); });
    query("is_maximizable", [](const Window& w) { return Json(w.is_maximizable()); });
    query("is_minimizable", [](const Window& w) { return Json(w.is_minimizable()); });
    query("is_closable", [](const Window& w) { return Json(w.is_closable()); });
    query("is_visible", [](const Window& w) { return Json(w.is_visible()); });
    query("is_enabled", [](const Window& w) { return Json(w.is_enabled()); });
    query("is_always_on_top", [](const Window& w) { return Json(w.is_always_on_top()); });
    // Answers "dark", "light" or null when the window reports no theme.
    query("theme", [](const Window& w) { return to_json(w.theme()); });
    // Null when the window is on no known monitor.
    query("current_monitor", [](const Window& w) { return to_json(w.current_monitor()); });
    query("primary_monitor", [](const Window& w) { return to_json(w.primary_monitor()); });
    query("cursor_position", [](const Window& w) { return to_json(w.cursor_position()); });
    // An empty array when the window reports no monitors.
    query("available_monitors", [](const Window& w) {
      Json list = Json::array();
      for (const Monitor& monitor : w.available_monitors()) list.push_back(to_json(monitor));
      return list;
    });
    // Activities and scenes belong to mobile platforms: there are none here.
    query("activity_name", [](const Window&) { return Json(); });
    query("scene_identifier", [](const Window&) { return Json(); });

    // The window is resolved before x and y are read, so an unknown label is reported ahead of a
    // bad coordinate; the answer is null when no monitor contains the point.
    add("monitor_from_point", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      args::Reader in(call.command, call.args);
      auto x = in.number("x");
      if (!x) return fail(x.error());
      auto y = in.number("y");
      if (!y) return fail(y.error());
      return to_json((*window)->monitor_from_point(*x, *y));
    });
    // Lists labels in the order app.windows() gives them; the arguments are ignored.
    add("get_all_windows", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      Json labels = Json::array();
      for (const auto& window : app.windows()) labels.push_back(window->label());
      return labels;
    });
    // The double click of a drag region: only a window the user may resize and maximize.
    add("internal_toggle_maximize", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      // Answers null whether or not the window toggled, so the page cannot tell a refused toggle
      // from a done one.
      if ((*window)->is_resizable() && (*window)->is_maximizable()) (*window)->toggle_maximize();
      return Json();
    });
  }

 private:
  // Wraps a function of const Window& into a command: `ask` is copied into the handler,
  // target_window picks the labelled or calling window, and a lookup error is returned unchanged.
  template <class Query>
  void query(std::string command, Query ask) {
    add(std::move(command), [ask](AppHandle& app, const Invocation& call) -> Expected<Json> {
      auto window = target_window(app, call);
      if (!window) return fail(window.error());
      return ask(**window);
    });
  }
};

}  // namespace

std::unique_ptr<Facility> make_window_group() {
  return std::make_unique<WindowGroup>();
}

}  // namespace oriel
