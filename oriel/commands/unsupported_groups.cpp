// "resources", "image", "menu", "tray": native menus, tray icons and image resources are not
// offered by this shell on this platform. Their granted commands answer so, plainly.
#include <initializer_list>
#include <string>

#include "commands/args.h"
#include "commands/command_group.h"
#include "commands/groups.h"

namespace oriel {
namespace {

// Registers every listed command with a handler that fails every time, so each listed name is
// handled by this group and rejected with a message that names it.
class UnsupportedGroup final : public CommandGroup {
 public:
  UnsupportedGroup(std::string group, std::string what, std::initializer_list<const char*> commands)
      : CommandGroup(group) {
    for (const char* command : commands) {
      // The message is built once per command and captured by value; group "tray", command "new"
      // and what "tray icons" give "plugin:tray|new: tray icons are not supported on this
      // platform".
      std::string message =
          "plugin:" + group + "|" + command + ": " + what + " are not supported on this platform";
      add(command,
          [message](AppHandle&, const Invocation&) -> Expected<Json> { return fail(message); });
    }
  }
};

// Resources are what image commands would create; since none can exist, every id is unknown.
class ResourcesGroup final : public CommandGroup {
 public:
  // Only "close" is registered here.
  ResourcesGroup() : CommandGroup("resources") {
    // A missing or non-integer `rid` fails with the reader's error; any integer gets the not-found
    // answer, so rid 3 gives "no resource with id 3".
    add("close", [](AppHandle&, const Invocation& call) -> Expected<Json> {
      args::Reader in(call.command, call.args);
      auto rid = in.integer("rid");
      if (!rid) return fail(rid.error());
      return fail("no resource with id " + std::to_string(*rid));
    });
  }
};

}  // namespace

// Only the names in `commands` are added; any other command of the group is not registered.
std::unique_ptr<Facility> make_unsupported_group(std::string group, std::string what,
                                                 std::initializer_list<const char*> commands) {
  return std::make_unique<UnsupportedGroup>(std::move(group), std::move(what), commands);
}

std::unique_ptr<Facility> make_resources_group() {
  return std::make_unique<ResourcesGroup>();
}

// Five image commands, each rejected with the "image resources" message.
std::unique_ptr<Facility> make_image_group() {
  return make_unsupported_group("image", "image resources",
                                {"new", "from_bytes", "from_path", "rgba", "size"});
}

// All 22 menu commands answer "plugin:menu|<command>: native menus are not supported on this
// platform".
std::unique_ptr<Facility> make_menu_group() {
  return make_unsupported_group("menu", "native menus",
                                {"new",
                                 "append",
                                 "prepend",
                                 "insert",
                                 "remove",
                                 "remove_at",
                                 "items",
                                 "get",
                                 "popup",
                                 "create_default",
                                 "set_as_app_menu",
                                 "set_as_window_menu",
                                 "text",
                                 "set_text",
                                 "is_enabled",
                                 "set_enabled",
                                 "set_accelerator",
                                 "set_as_windows_menu_for_nsapp",
                                 "set_as_help_menu_for_nsapp",
                                 "is_checked",
                                 "set_checked",
                                 "set_icon"});
}

// All 12 tray commands answer with the "tray icons" message.
std::unique_ptr<Facility> make_tray_group() {
  return make_unsupported_group(
      "tray", "tray icons",
      {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
       "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
       "set_show_menu_on_left_click"});
}

}  // namespace oriel
