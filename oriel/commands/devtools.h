// Opening and closing a window's developer tools: the part of the "webview" group that
// belongs to the toolkit backend (oriel/gtk, oriel/win32).
#pragma once

#include "oriel/expected.h"
#include "oriel/json.h"
#include "oriel/window.h"

namespace oriel {

Expected<Json> toggle_devtools(Window& window);

}  // namespace oriel
