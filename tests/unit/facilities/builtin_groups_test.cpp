// The built-in groups and facilities as the shell sees them, for commands that need no window.
#include <gtest/gtest.h>

#include "oriel/app.h"
#include "oriel/builtin_commands.h"
#include "oriel/facilities.h"

namespace oriel {
namespace {

// Records the one answer a command gave: settled turns true when the responder fires, ok tells
// resolve from reject, and value holds the result or the error text.
struct Answer {
  bool settled = false, ok = false;
  Json value;
};

// Runs `command` of `area` with an application handle that has no application behind it: only
// commands that answer before touching the application may be run this way.
std::optional<Answer> call(Facility& area, std::string_view command, Json args) {
  // The answer sits behind a shared pointer so the responder's callback, which captures a copy of
  // the pointer, writes into the same Answer that is returned.
  auto answer = std::make_shared<Answer>();
  Responder reply([answer](bool ok, Json value) { *answer = Answer{true, ok, std::move(value)}; });
  AppHandle detached(nullptr);
  // The full command name is built as plugin:<area>|<command>, e.g. plugin:menu|new, and that full
  // name appears in the platform refusals checked below.
  Invocation invocation{"plugin:" + std::string(area.name()) + "|" + std::string(command),
                        std::move(args), "main", "main", "http://localhost:3456/"};
  // handle returns false when the area does not claim the command; the helper then gives no answer
  // at all, which is what the claim test relies on.
  if (!area.handle(detached, command, invocation, reply)) return std::nullopt;
  return *answer;
}

TEST(BuiltinGroups, ComeInTheShellsOrder) {
  std::vector<std::string> names;
  // Later tests pick groups by position in this order: 2 is window, 3 webview, 5 resources, 6
  // image, 7 menu and 8 tray.
  for (const auto& group : make_builtin_command_groups()) names.emplace_back(group->name());
  EXPECT_EQ(names, (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                             "resources", "image", "menu", "tray", "channel"}));
}

TEST(BuiltinGroups, FacilitiesCarryTheirNames) {
  EXPECT_EQ(make_shell_facility()->name(), "shell");
  EXPECT_EQ(make_dialog_facility()->name(), "dialog");
  EXPECT_EQ(make_process_facility()->name(), "process");
}

TEST(BuiltinGroups, MenusTraysAndImagesSaySoPlainly) {
  auto groups = make_builtin_command_groups();
  struct Case {
    size_t group;
    const char* command;
    const char* error;
  };
  // Every case sends the same rid 4 argument; menu, tray and image commands answer with a platform
  // refusal that includes the full command name, while resource close answers that no resource has
  // that id.
  const Case cases[] = {
      {7, "new", "plugin:menu|new: native menus are not supported on this platform"},
      {7, "popup", "plugin:menu|popup: native menus are not supported on this platform"},
      {8, "set_tooltip", "plugin:tray|set_tooltip: tray icons are not supported on this platform"},
      {6, "from_bytes",
       "plugin:image|from_bytes: image resources are not supported on this platform"},
      {5, "close", "no resource with id 4"},
  };
  for (const Case& c : cases) {
    auto answer = call(*groups[c.group], c.command, Json{{"rid", 4}});
    ASSERT_TRUE(answer) << c.command;
    EXPECT_TRUE(answer->settled);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, c.error);
  }
  // A rid that is not an integer is refused by the argument check, which names only the short
  // command close.
  auto bad_rid = call(*groups[5], "close", Json{{"rid", "x"}});
  ASSERT_TRUE(bad_rid);
  EXPECT_EQ(bad_rid->value, "invalid args `rid` for command `close`: expected an integer");
}

TEST(BuiltinGroups, OnlyGrantableCommandsAreClaimed) {
  auto groups = make_builtin_command_groups();
  // Window and webview commands, an unknown menu command and the process kill command are not
  // claimed, so call returns no answer for each.
  EXPECT_FALSE(call(*groups[2], "set_title", Json::object()));  // window
  EXPECT_FALSE(call(*groups[2], "close", Json::object()));      // window
  EXPECT_FALSE(call(*groups[3], "create_webview_window", Json::object()));
  EXPECT_FALSE(call(*groups[7], "set_as_app_menu_x", Json::object()));
  EXPECT_FALSE(call(*make_process_facility(), "kill", Json::object()));
}

TEST(ProcessFacility, ExitCodeIsChecked) {
  auto process = make_process_facility();
  // A string, a fraction and 2^40 are each refused by the exit command's argument check before
  // anything else happens.
  for (const Json& code : {Json("3"), Json(2.5), Json(int64_t{1} << 40)}) {
    auto answer = call(*process, "exit", Json{{"code", code}});
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok) << code;
    EXPECT_NE(answer->value.get<std::string>().find("invalid args `code` for command `exit`"),
              std::string::npos);
  }
}

TEST(ShellFacility, SettingsDecideInitialisation) {
  AppHandle detached(nullptr);
  // An open setting of true, or no settings at all, lets the facility start; a number for open
  // makes initialize fail.
  EXPECT_TRUE(make_shell_facility()->initialize(detached, Json{{"open", true}}));
  EXPECT_TRUE(make_shell_facility()->initialize(detached, Json()));
  EXPECT_FALSE(make_shell_facility()->initialize(detached, Json{{"open", 1}}));
  auto shell = make_shell_facility();
  // With open set to false the facility still initialises, but its open command then refuses every
  // address with the disabled message.
  ASSERT_TRUE(shell->initialize(detached, Json{{"open", false}}));
  auto answer = call(*shell, "open", Json{{"path", "https://example.com"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, "opening addresses is disabled in the shell facility's settings");
}

TEST(DialogFacility, BadArgumentsAreRefusedBeforeAnyDialog) {
  auto dialog = make_dialog_facility();
  // The filters check runs before any dialog is shown, so a bad value is answered at once with the
  // argument error.
  auto answer = call(*dialog, "save", Json{{"filters", 1}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value,
            "invalid args `filters` for command `save`: expected a list of {name, extensions: "
            "[text]}");
  auto message = call(*dialog, "message", Json::object());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->value,
            "invalid args `message` for command `message`: missing required key `message`");
}

}  // namespace
}  // namespace oriel
