// Access control in the real program under X: pages served at http://localhost:3456/ call the
// granted commands and are refused the others with the access-control text; the same server
// under http://127.0.0.1:3456/ is refused every shell and facility command, and `kill_server`
// as well.
#include <gtest/gtest.h>

#include "program_run.h"
#include "step_reports.h"

namespace solvaren::acl_e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using test::error_of;
using test::process_alive;
using test::refusal;
using test::value_of;

TEST(AclEndToEnd, ServedOriginIsGrantedAndOtherOriginsAreRefused) {
  test::ProgramRun::Options options;
  options.program = SOLVAREN_PROGRAM;
  options.server_script = FIXTURE_SERVER;
  options.server_modules = {FIXTURE_REPORT_SERVER};
  options.out_variable = "ACL_E2E_OUT";
  test::ProgramRun run(options);
  run.start();
  auto first = run.wait_report("version", 90s);
  ASSERT_TRUE(first) << run.output();
  EXPECT_EQ(first->value("page", ""), "http://localhost:3456/");

  // http://localhost:3456/: the served-pages grants.
  EXPECT_EQ(value_of(first), "2.0.5");
  EXPECT_EQ(value_of(run.wait_report("join")), "/a/b");
  // A granted facility command reaches the facility, which answers with its own refusal.
  const std::string facility_error = error_of(run.wait_report("facility_open"));
  EXPECT_NE(facility_error, refusal("plugin:shell|open"));
  EXPECT_NE(facility_error.find("file:///etc/passwd"), std::string::npos) << facility_error;
  EXPECT_EQ(error_of(run.wait_report("execute")), refusal("plugin:shell|execute"));
  EXPECT_EQ(error_of(run.wait_report("spawn")), refusal("plugin:shell|spawn"));
  EXPECT_EQ(error_of(run.wait_report("download")), refusal("plugin:updater|download"));
  EXPECT_EQ(error_of(run.wait_report("window_close")), refusal("plugin:window|close"));
  EXPECT_EQ(error_of(run.wait_report("confirm")), refusal("plugin:dialog|confirm"));
  EXPECT_EQ(error_of(run.wait_report("case")), refusal("plugin:App|version"));
  ASSERT_TRUE(run.wait_report("root_done"));

  // A path, query string and fragment under the same origin change nothing.
  auto deep = run.wait_report("deep_version");
  ASSERT_TRUE(deep) << run.output();
  EXPECT_EQ(deep->value("page", ""), "http://localhost:3456/deep/page.html?x=1&y=%20#fragment");
  EXPECT_EQ(value_of(deep), "2.0.5");
  EXPECT_EQ(error_of(run.wait_report("deep_execute")), refusal("plugin:shell|execute"));
  ASSERT_TRUE(run.wait_report("deep_done"));

  // http://127.0.0.1:3456/: no grant at all.
  for (const std::string key :
       {"plugin:app|version", "plugin:app|name", "plugin:app|oriel_version", "plugin:window|title",
        "plugin:window|inner_size", "plugin:path|join", "plugin:event|listen", "plugin:image|size",
        "plugin:resources|close", "plugin:webview|get_all_webviews", "plugin:shell|open",
        "plugin:shell|execute", "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
        "plugin:process|exit", "plugin:process|restart", "plugin:updater|check",
        "plugin:updater|download_and_install"}) {
    auto report = run.wait_report("loopback " + key);
    ASSERT_TRUE(report) << key << "\n" << run.output();
    EXPECT_EQ(report->value("page", ""), "http://127.0.0.1:3456/loopback");
    EXPECT_EQ(error_of(report), refusal(key));
  }
  // `kill_server` answers to a rule of its own: from this origin it is refused as well, and the
  // server keeps running.
  EXPECT_EQ(error_of(run.wait_report("loopback kill_server")),
            "Command kill_server not allowed by ACL");
  ASSERT_TRUE(run.wait_report("loopback_done"));
  const auto servers = run.server_pids();
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_TRUE(process_alive(servers[0]));
  EXPECT_TRUE(run.running()) << run.output();
}

}  // namespace
}  // namespace solvaren::acl_e2e
