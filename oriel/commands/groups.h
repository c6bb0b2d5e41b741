// Factories of the shell's built-in command groups (see builtin_commands.h for their order).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "oriel/app.h"
#include "oriel/facility.h"

namespace oriel {

std::unique_ptr<Facility> make_path_group();
std::unique_ptr<Facility> make_event_group();
std::unique_ptr<Facility> make_window_group();
std::unique_ptr<Facility> make_webview_group();
std::unique_ptr<Facility> make_app_group();
std::unique_ptr<Facility> make_resources_group();
std::unique_ptr<Facility> make_image_group();
std::unique_ptr<Facility> make_menu_group();
std::unique_ptr<Facility> make_tray_group();
std::unique_ptr<Facility> make_channel_group();

// A group (or a facility) whose every command answers that `what` are not supported on this
// platform.
std::unique_ptr<Facility> make_unsupported_group(std::string group, std::string what,
                                                 std::initializer_list<const char*> commands);

// The window named by the optional `label` argument, else the calling window.
Expected<std::shared_ptr<Window>> target_window(AppHandle& app, const Invocation& call);

}  // namespace oriel
