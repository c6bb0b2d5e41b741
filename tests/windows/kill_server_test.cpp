// The command handler's `kill_server` and the run-event callback on Windows, called
// directly against a shell core (no page script runs in this build's browser view, so no
// page can send the command): the server process is terminated with exit code 1.
#include <windows.h>

#include <gtest/gtest.h>

#include "hook_calls.h"
#include "lib/server_process.h"
#include "oriel/panic.h"
#include "support.h"

namespace solvaren {
namespace {

using namespace std::chrono_literals;
using testing::ProcessObserver;

class KillServer : public testing::HookCalls {
 protected:
  // A stand-in server that runs until it is ended (it listens on a port of the system's
  // choice), registered as the running server.
  DWORD register_running_server() { return register_server(testing::serving_standin(0)); }
};

TEST_F(KillServer, TerminatesTheServerAndAnswersNullTwice) {
  ProcessObserver server(register_running_server());
  ASSERT_TRUE(server.found());
  ASSERT_TRUE(call("kill_server"));
  EXPECT_TRUE(answer_->delivered && answer_->ok);
  EXPECT_TRUE(answer_->value.is_null());
  EXPECT_EQ(server.wait_exit_code(10s), 1u);

  ASSERT_TRUE(call("kill_server"));  // the slot is empty now
  EXPECT_TRUE(answer_->ok);
  EXPECT_TRUE(answer_->value.is_null());
}

TEST_F(KillServer, OtherCommandNamesAreNotHandled) {
  ProcessObserver server(register_running_server());
  for (const char* name : {"Kill_Server", "kill_server ", "kill-server"}) {
    EXPECT_FALSE(call(name)) << name;
    EXPECT_FALSE(answered_) << name;
  }
  EXPECT_FALSE(server.wait_exit_code(200ms).has_value());
  stop_server(*app_.state<ServerProcess>());
  EXPECT_EQ(server.wait_exit_code(10s), 1u);
}

TEST_F(KillServer, OnlyTheExitEventTerminatesTheServer) {
  ProcessObserver server(register_running_server());
  for (oriel::RunEventKind kind :
       {oriel::RunEventKind::kReady, oriel::RunEventKind::kWindowCloseRequested,
        oriel::RunEventKind::kWindowDestroyed, oriel::RunEventKind::kExitRequested}) {
    handle_run_event(app_, oriel::RunEvent{kind, 0, "main"});
  }
  EXPECT_FALSE(server.wait_exit_code(200ms).has_value());
  handle_run_event(app_, oriel::RunEvent{oriel::RunEventKind::kExit, 0, ""});
  EXPECT_EQ(server.wait_exit_code(10s), 1u);
}

}  // namespace
}  // namespace solvaren
