// The shell, dialog and process facilities and the built-in command groups, seen from a page
// served at http://localhost:3456/ in the real program under X.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "desktop_windows.h"
#include "facility_run.h"
#include "oriel/process_table.h"
#include "step_reports.h"

namespace solvaren::facilities_e2e {
namespace {

using test::error_of;
using test::value_of;

// Waits up to the default 30 seconds for a visible window of `pid` named "Solvaren"; when none
// appears it gives an empty string, which callers check before they use it.
std::string main_window(pid_t pid) {
  auto window = wait_window(pid, [](const std::string& name) { return name == "Solvaren"; });
  return window.value_or("");
}

// Waits for the "alive" report first, so a run that never reached its page stops here with the
// run's diagnostics instead of timing out once per step below.
TEST(FacilitiesEndToEnd, CommandsAnswerAndRefuseClearly) {
  FacilityRun run("basics");
  run.start();
  auto alive = run.wait_report("alive");
  ASSERT_TRUE(alive) << run.diagnostics();

  EXPECT_EQ(value_of(run.wait_report("version")), "2.0.5");
  EXPECT_EQ(value_of(run.wait_report("name")), "Solvaren");
  EXPECT_EQ(value_of(run.wait_report("identifier")), "com.solvaren.app");
  EXPECT_EQ(value_of(run.wait_report("title")), "Solvaren");
  Json size = value_of(run.wait_report("inner_size"));
  // `value` falls back to 0, so a missing or non-numeric width or height fails these checks as
  // well.
  EXPECT_GE(size.value("width", 0), 900) << size;
  EXPECT_GE(size.value("height", 0), 600) << size;

  EXPECT_TRUE(value_of(run.wait_report("open_ok")).is_null());
  EXPECT_EQ(error_of(run.wait_report("open_short")),
            "refused to open `https://x`: only mailto:, tel:, http:// and https:// addresses may "
            "be opened");
  // The file address gets the same refusal as the short https one, so the page cannot tell the two
  // rejections apart from their wording.
  EXPECT_EQ(error_of(run.wait_report("open_file")),
            "refused to open `file:///etc/passwd`: only mailto:, tel:, http:// and https:// "
            "addresses may be opened");
  // A NUL would cut the address short on its way to the handler: refused like any other.
  EXPECT_EQ(error_of(run.wait_report("open_nul")),
            std::string("refused to open `https://example.com/") + '\0' +
                "x`: only mailto:, tel:, http:// and https:// addresses may be opened");
  EXPECT_EQ(error_of(run.wait_report("open_no_path")),
            "invalid args `path` for command `open`: missing required key `path`");
  // Only the packaged pages hold a grant for `execute`.
  EXPECT_EQ(error_of(run.wait_report("execute")),
            "Command plugin:shell|execute not allowed by ACL");
  EXPECT_EQ(error_of(run.wait_report("menu_new")),
            "plugin:menu|new: native menus are not supported on this platform");
  EXPECT_EQ(error_of(run.wait_report("join_bad")),
            "invalid args `paths` for command `join`: expected an array of strings");
  EXPECT_EQ(error_of(run.wait_report("title_bad_label")),
            "invalid args `label` for command `title`: expected a string");
  EXPECT_EQ(error_of(run.wait_report("title_no_window")), "window not found: nowhere");
  EXPECT_EQ(value_of(run.wait_report("join")), "/a/c");
  EXPECT_EQ(value_of(run.wait_report("event_round_trip")), (Json{{"n", 1}}));
  EXPECT_EQ(value_of(alive), "Solvaren");

  // Only the accepted address reached the desktop handler, as one argument.
  ASSERT_TRUE(eventually([&] { return !run.opened().empty(); }, 10s));
  EXPECT_EQ(run.opened(), std::vector<std::string>{"1|https://example.com/x"});
  EXPECT_TRUE(run.running());
}

TEST(FacilitiesEndToEnd, BlankTargetLinkGoesToTheDesktopAndThePageStays) {
  FacilityRun run("link");
  run.start();
  Json page = value_of(run.wait_report("link_ready"));
  ASSERT_TRUE(page.is_string()) << run.diagnostics();
  std::string window = main_window(run.pid());
  ASSERT_FALSE(window.empty());

  // Click a point of the window that is on the screen (the link covers the whole page).
  std::istringstream geometry(run_command("xdotool getwindowgeometry --shell " + window));
  std::map<std::string, int> values;
  for (std::string line; std::getline(geometry, line);) {
    auto equals = line.find('=');
    if (equals != std::string::npos)
      values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  int screen_width = 0, screen_height = 0;
  std::istringstream(run_command("xdotool getdisplaygeometry")) >> screen_width >> screen_height;
  // Clips the window to the screen and clicks the middle of what is left: with X=-100, WIDTH=1000
  // and a 1280-wide screen, left is 0, right is 900 and the click lands at x=450.
  const int left = std::max(values["X"], 0), top = std::max(values["Y"], 0);
  const int right = std::min(values["X"] + values["WIDTH"], screen_width);
  const int bottom = std::min(values["Y"] + values["HEIGHT"], screen_height);
  // Fails here when the window lies wholly off the screen, where a click would reach no part of
  // the link.
  ASSERT_LT(left, right);
  ASSERT_LT(top, bottom);
  ASSERT_TRUE(focus_window(window));
  run_command("xdotool mousemove " + std::to_string((left + right) / 2) + " " +
              std::to_string((top + bottom) / 2) + " click 1");

  Json clicked = value_of(run.wait_report("clicked", 20s));
  ASSERT_TRUE(clicked.is_object()) << clicked;
  EXPECT_EQ(clicked.value("prevented", false), true) << clicked;
  // The page's address after the click must equal the one it reported at "link_ready", so the link
  // opened on the desktop while the view stayed put.
  EXPECT_EQ(clicked.value("after", ""), page) << clicked;
  ASSERT_TRUE(eventually([&] { return !run.opened().empty(); }, 10s));
  EXPECT_EQ(run.opened(), std::vector<std::string>{"1|https://example.com/link?from=page"});
  // Checked once, with no wait; the checks before it already took long enough for a navigation to
  // show.
  EXPECT_FALSE(run.has_report("left_page"));
  EXPECT_TRUE(run.running());
}

TEST(FacilitiesEndToEnd, AlertShowsANativeDialogAndConfirmIsRefused) {
  FacilityRun run("alert");
  run.start();
  EXPECT_EQ(value_of(run.wait_report("confirm_answer")), false) << run.diagnostics();
  // The confirm is refused by the grants, yet the page still reports false as the confirm's answer
  // (checked above).
  EXPECT_EQ(error_of(run.wait_report("confirm_refused")),
            "Command plugin:dialog|confirm not allowed by ACL");
  ASSERT_TRUE(run.wait_report("alert_shown"));

  // The message dialog is a second visible window of the program.
  std::string window = main_window(run.pid());
  // Any visible window not named "Solvaren" counts as the dialog; the check after it rules out the
  // main window being picked up twice.
  auto dialog = wait_window(run.pid(), [](const std::string& name) { return name != "Solvaren"; });
  ASSERT_TRUE(dialog) << "no dialog window";
  EXPECT_NE(*dialog, window);
  // Checked before any key is sent, so an answer here would mean the alert settled without the
  // user.
  EXPECT_FALSE(run.has_report("alert_answer"));  // still waiting for the user
  ASSERT_TRUE(focus_window(*dialog));
  run_command("xdotool key Return");
  EXPECT_EQ(value_of(run.wait_report("alert_answer", 20s)), "Ok");
  // Once Return dismisses the dialog, only the main window should stay visible.
  EXPECT_TRUE(eventually([&] { return visible_windows_of(run.pid()).size() == 1; }, 10s));
  EXPECT_TRUE(run.running());
}

TEST(FacilitiesEndToEnd, SaveDialogAnswersTheChosenPathOrNull) {
  FacilityRun run("save");
  run.start();
  auto dialog = wait_window(
      run.pid(), [](const std::string& name) { return name == "Save report"; }, 60s);
  ASSERT_TRUE(dialog) << run.diagnostics();
  const std::string chosen = (run.out_dir() / "chosen.txt").string();
  ASSERT_TRUE(focus_window(*dialog));
  // Selects whatever name the dialog proposed, so the typed path replaces it instead of being
  // added to it.
  run_command("xdotool key --clearmodifiers ctrl+a");
  run_command("xdotool type --delay 20 '" + chosen + "'");
  // Return may first only close the name entry's completion list; press it again while the
  // dialog is still there.
  for (int press = 0; press < 3 && !run.has_report("save_chosen"); ++press) {
    auto still_open = wait_window(
        run.pid(), [](const std::string& name) { return name == "Save report"; }, 1s);
    if (!still_open) break;
    ASSERT_TRUE(focus_window(*still_open));
    run_command("xdotool key Return");
    eventually([&] { return run.has_report("save_chosen"); }, 5s);
  }
  // The answer must be exactly the path that was typed.
  EXPECT_EQ(value_of(run.wait_report("save_chosen", 20s)), chosen);

  auto cancel =
      wait_window(run.pid(), [](const std::string& name) { return name == "Save cancel"; });
  ASSERT_TRUE(cancel);
  ASSERT_TRUE(focus_window(*cancel));
  run_command("xdotool key Escape");
  // Escape on the second dialog must settle the call with null, not with an error.
  EXPECT_TRUE(value_of(run.wait_report("save_cancelled", 20s)).is_null());
  EXPECT_TRUE(run.running());
}

TEST(FacilitiesEndToEnd, ExitEndsWithTheCodeAndStopsTheServer) {
  FacilityRun run("exit");
  run.start();
  ASSERT_TRUE(run.wait_report("exiting")) << run.diagnostics();
  // The scenario asks for exit code 3, so a plain 0 would show the code was not passed through.
  EXPECT_EQ(run.wait_exit(30s), std::optional<int>(3)) << run.diagnostics();
  auto servers = run.server_pids();
  ASSERT_EQ(servers.size(), 1u);
  // The single server the run started must be gone within 10 seconds of the exit.
  EXPECT_TRUE(eventually([&] { return !process_alive(servers[0]); }, 10s));
}

// No process of the run before the restart stays behind, neither running nor as a zombie: the
// server and the browser view's helper processes are gone from the process table.
TEST(FacilitiesEndToEnd, RestartBringsUpANewProcessWithANewServer) {
  FacilityRun run("restart");
  run.start();
  ASSERT_TRUE(run.wait_report("restarting")) << run.diagnostics();
  // Taken after "restarting" is reported, so it lists the first run's children before they are
  // ended.
  const std::vector<pid_t> first_run = oriel::child_processes(run.pid());
  EXPECT_GE(first_run.size(), 2u) << "the server and the browser view's helpers";
  EXPECT_EQ(value_of(run.wait_report("restarted", 90s)), "Solvaren") << run.diagnostics();
  auto servers = run.server_pids();
  // Server ids are recorded across both runs, so two distinct entries show a second server was
  // started.
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_NE(servers[0], servers[1]);
  // The first server must be one of the first run's children, so the two entries belong to
  // different runs.
  EXPECT_NE(std::find(first_run.begin(), first_run.end(), servers[0]), first_run.end());
  for (pid_t pid : first_run) {
    // A state of 0 here means the process no longer appears in the process table at all; a zombie
    // would show as 'Z'.
    EXPECT_TRUE(eventually([&] { return test::process_state(pid) == 0; }, 10s))
        << "process " << pid << " of the first run left in state " << test::process_state(pid);
  }
  EXPECT_TRUE(eventually(
      [&] {
        // Any zombie child of the current program counts as a leftover.
        for (pid_t child : oriel::child_processes(run.pid())) {
          if (test::process_state(child) == 'Z') return false;
        }
        return true;
      },
      10s))
      << "the program has <defunct> children";
  EXPECT_TRUE(process_alive(servers[1]));
  EXPECT_TRUE(run.running());
}

}  // namespace
}  // namespace solvaren::facilities_e2e
