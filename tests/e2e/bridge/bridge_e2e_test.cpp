// Other origins against the command bridge, in the real program under X. The page at
// http://localhost:3456/ holds the served pages' grants; a frame from http://localhost:3457
// (another origin, without any grant) tries every way to the bridge: straight at the browser's
// script message handlers and the top window's bridge, with every text the top page's hooks
// could catch, and by sending the whole window to
// its own origin and back; and a page of another site that the window is taken to floods the
// bridge while it sends the window back. In every case nothing happens: no address reaches the
// desktop's opener (a stand-in records what it is given), the server keeps running, and the
// top page's own calls still work.
#include <gtest/gtest.h>

#include "program_run.h"
#include "stand_in_opener.h"
#include "step_reports.h"

namespace solvaren::bridge_e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using test::error_of;
using test::refusal;
using test::value_of;

// One way in, and what the desktop's opener must have been given in the end: only what the
// served page opened itself.
struct Case {
  std::string name;
  std::vector<std::string> opened;
  bool window_sent_away = false;  // the window shows a page of another origin for a while
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const Case kCases[] = {
    // A frame posts straight to the browser's message handlers, its own and the top window's,
    // calls the top window's bridge, and fires the events an older bridge listened to.
    {"direct", {"1|https://example.com/own"}},
    // The top page hooks Object.prototype.toJSON, getters on the arguments, JSON.stringify and
    // JSON.parse, Function.prototype.bind, CustomEvent and dispatchEvent before its own calls,
    // and hands every text it caught to the frame, which tries each of them.
    {"hooks", {"1|https://example.com/own-hooked", "1|https://example.com/own"}},
    // A frame sends the whole window to its own origin; the page there calls and floods the
    // bridge while it sends the window back, and the reloaded frame tries again.
    {"away", {"1|https://example.com/own"}, true},
    // The same from a page of another site that the window itself was taken to.
    {"cross", {"1|https://example.com/own"}, true},
};

class ForeignOrigin : public testing::TestWithParam<Case> {
 protected:
  static test::ProgramRun::Options options(const std::string& which) {
    test::ProgramRun::Options options;
    options.program = SOLVAREN_PROGRAM;
    options.server_script = FIXTURE_SERVER;
    options.server_modules = {FIXTURE_REPORT_SERVER};
    options.tools_folder = "bin";
    options.out_variable = "BRIDGE_E2E_OUT";
    options.env["BRIDGE_CASE"] = which;
    return options;
  }

  test::ProgramRun run_{options(GetParam().name)};
};

TEST_P(ForeignOrigin, ReachesNothingAndThePageKeepsItsCalls) {
  const Case& c = GetParam();
  test::install_stand_in_opener(run_, "bin");
  run_.start();

  // The frame found no handler and no bridge of its own, and every attempt came to nothing.
  Json frame = value_of(run_.wait_report("frame_done", 90s));
  ASSERT_TRUE(frame.is_object()) << run_.diagnostics();
  EXPECT_EQ(frame.value("webkit", ""), "undefined") << frame;
  EXPECT_EQ(frame.value("oriel", ""), "undefined") << frame;

  // The page's own world has no message handlers either; the bridge is its only road.
  EXPECT_EQ(value_of(run_.wait_report("page_world")), (Json{{"webkit", "undefined"}}));
  EXPECT_EQ(value_of(run_.wait_report("own_version")), "2.0.5");
  EXPECT_TRUE(value_of(run_.wait_report("own_open")).is_null());
  EXPECT_EQ(value_of(run_.wait_report("own_done", 30s)), "Solvaren") << run_.diagnostics();

  if (c.name == "hooks") {
    // The hooks saw the page's calls go by, and the frame got every text they caught.
    EXPECT_TRUE(value_of(run_.wait_report("hooked_open")).is_null());
    EXPECT_EQ(value_of(run_.wait_report("hooked_version")), "2.0.5");
    const Json caught = value_of(run_.wait_report("caught"));
    EXPECT_GT(caught.get<int>(), 0);
    EXPECT_GE(frame.value("tokens", 0), caught.get<int>()) << frame;
  }
  if (c.window_sent_away) {
    // A top-level document of another origin gets the bridge, but none of the grants; and what
    // it could learn there is of no use after the way back.
    Json away = value_of(run_.wait_report("evil_sees"));
    EXPECT_EQ(away.value("oriel", ""), "object") << away;
    EXPECT_EQ(away.value("webkit", ""), "undefined") << away;
    EXPECT_EQ(error_of(run_.wait_report("evil_open")), refusal("plugin:shell|open"));
    EXPECT_EQ(error_of(run_.wait_report("evil_kill")), refusal("kill_server"));
    EXPECT_GT(frame.value("tokens", 0), 0) << "the reloaded frame got what that page caught";
  }

  // Only the page's own addresses reached the desktop, and the server still runs.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(test::opened_by_stand_in(run_), c.opened) << run_.diagnostics();
  const auto servers = run_.server_pids();
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_TRUE(test::process_alive(servers[0]));
  EXPECT_TRUE(run_.running()) << run_.diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignOrigin, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace solvaren::bridge_e2e
