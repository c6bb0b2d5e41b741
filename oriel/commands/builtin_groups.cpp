/*
 * Builds the built-in command groups in a fixed order, each from its own factory, and hands
 * ownership of all ten facilities to the caller in one vector.
 */
#include "commands/groups.h"
#include "oriel/builtin_commands.h"

namespace oriel {

std::vector<std::unique_ptr<Facility>> make_builtin_command_groups() {
  std::vector<std::unique_ptr<Facility>> groups;
  groups.push_back(make_path_group());
  groups.push_back(make_event_group());
  groups.push_back(make_window_group());
  groups.push_back(make_webview_group());
  groups.push_back(make_app_group());
  groups.push_back(make_resources_group());
  groups.push_back(make_image_group());
  groups.push_back(make_menu_group());
  groups.push_back(make_tray_group());
  groups.push_back(make_channel_group());
  return groups;
}

}  // namespace oriel
