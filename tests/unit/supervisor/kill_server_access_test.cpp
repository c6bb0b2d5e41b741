// Which callers may use `kill_server`.
#include <gtest/gtest.h>

#include "lib/kill_server_access.h"

namespace solvaren {
namespace {

// One caller: a label used for both window and webview, the page URL, and the expected verdict.
struct AccessCase {
  const char* window;
  const char* url;
  bool allowed;
};

class KillServerAccessTest : public ::testing::TestWithParam<AccessCase> {};

// Builds the invocation the handler would receive and compares the decision, printing the window
// and URL when it differs.
TEST_P(KillServerAccessTest, Decides) {
  oriel::Invocation call;
  call.command = "kill_server";
  call.window_label = GetParam().window;
  call.webview_label = GetParam().window;
  call.url = GetParam().url;
  EXPECT_EQ(may_call_kill_server(call), GetParam().allowed)
      << GetParam().window << " " << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Callers, KillServerAccessTest,
    ::testing::Values(AccessCase{"main", "oriel://localhost/index.html", true},
                      AccessCase{"main", "oriel://localhost/", true},
                      AccessCase{"main", "http://localhost:3456/", true},
                      AccessCase{"main", "http://localhost:3456/app/page?x=1#top", true},
                      AccessCase{"main", "http://localhost:3000/", true},
                      AccessCase{"main", "http://LOCALHOST:3456/", true},
                      AccessCase{"main", "https://localhost:3456/", false},
                      AccessCase{"main", "http://localhost:3457/", false},
                      AccessCase{"main", "http://localhost:34567/", false},
                      AccessCase{"main", "http://localhost/", false},
                      AccessCase{"main", "http://127.0.0.1:3456/", false},
                      AccessCase{"main", "http://example.com/", false},
                      AccessCase{"main", "oriel://example.com/index.html", false},
                      AccessCase{"main", "file:///tmp/page.html", false},
                      AccessCase{"main", "", false},
                      AccessCase{"other", "http://localhost:3456/", false},
                      AccessCase{"other", "oriel://localhost/index.html", false}),
    [](const ::testing::TestParamInfo<AccessCase>& info) {
      // Names use the index and verdict because gtest accepts only letters, digits and underscores
      // in test names, which URLs break.
      return std::to_string(info.index) + (info.param.allowed ? "_allowed" : "_refused");
    });

}  // namespace
}  // namespace solvaren
