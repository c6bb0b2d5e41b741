// JSON forms of window geometry and monitors as pages receive them.
#pragma once

#include <optional>

#include "oriel/json.h"
#include "oriel/window.h"

namespace oriel {

Json to_json(const PhysicalSize& size);          // {width, height}
Json to_json(const PhysicalPosition& position);  // {x, y}
Json to_json(const Monitor& monitor);            // {name, size, position, scaleFactor}
Json to_json(const std::optional<Monitor>& monitor);
Json to_json(const std::optional<Theme>& theme);  // "light", "dark" or null

}  // namespace oriel
