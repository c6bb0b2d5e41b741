// The shell's own command groups (path, event, window, webview, app, resources, image, menu,
// tray, then the channel group), reachable as "plugin:<group>|<command>".
#pragma once

#include <memory>
#include <vector>

#include "oriel/facility.h"

namespace oriel {

// In the order the shell adds them: path, event, window, webview, app, resources, image,
// menu, tray, channel.
std::vector<std::unique_ptr<Facility>> make_builtin_command_groups();

}  // namespace oriel
