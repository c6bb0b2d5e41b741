/*
 * Converts window sizes, positions, monitors and themes into the JSON shapes pages receive, with
 * absent optionals becoming JSON null.
 */
#include "commands/window_json.h"

namespace oriel {

Json to_json(const PhysicalSize& size) {
  return Json{{"width", size.width}, {"height", size.height}};
}

Json to_json(const PhysicalPosition& position) {
  return Json{{"x", position.x}, {"y", position.y}};
}

// An unnamed monitor gets a null name; size and position reuse the overloads above.
Json to_json(const Monitor& monitor) {
  return Json{{"name", monitor.name ? Json(*monitor.name) : Json()},
              {"size", to_json(monitor.size)},
              {"position", to_json(monitor.position)},
              {"scaleFactor", monitor.scale_factor}};
}

Json to_json(const std::optional<Monitor>& monitor) {
  return monitor ? to_json(*monitor) : Json();
}

Json to_json(const std::optional<Theme>& theme) {
  if (!theme) return Json();
  // Any theme other than kDark is reported as "light".
  return *theme == Theme::kDark ? "dark" : "light";
}

}  // namespace oriel
