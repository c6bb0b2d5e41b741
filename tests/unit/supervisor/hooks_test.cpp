// The command handler and the run-event callback against a shell core without a toolkit.
#include <gtest/gtest.h>

#include "child_watch.h"
#include "hook_calls.h"
#include "lib/kill_server_access.h"
#include "lib/server_process.h"
#include "oriel/panic.h"

namespace solvaren {
namespace {

using testing::process_state;
using testing::wait_until_collected;

// Adds helpers for starting a real child as the server and watching it through /proc.
class HooksTest : public testing::HookCalls {
 protected:
  // Registers a running child as the server; the child's pid.
  pid_t register_running_server() {
    // sleep 30 outlives each test unless something terminates it, so a running child shows nothing
    // stopped it.
    os::StartSpec spec;
    spec.program = "sleep";
    spec.args = {"30"};
    return static_cast<pid_t>(register_server(std::move(spec)));
  }

  // A zombie has exited but is not yet collected, so it counts as stopped, and 0 means the process
  // is gone.
  static bool is_running(pid_t pid) {
    char state = process_state(pid);
    return state != 0 && state != 'Z';
  }
};

TEST_F(HooksTest, OtherCommandNamesAreNotHandled) {
  // Matching is exact: a case change, trailing space, hyphen, plugin prefix or empty name is
  // unhandled, and no answer is sent.
  for (const char* name :
       {"Kill_Server", "kill_server ", "kill-server", "plugin:app|kill_server", ""}) {
    EXPECT_FALSE(call(name)) << name;
    EXPECT_FALSE(answered_) << name;
  }
}

TEST_F(HooksTest, KillServerTerminatesTheServerAndAnswersNullTwice) {
  pid_t pid = register_running_server();
  ASSERT_TRUE(call("kill_server"));
  EXPECT_TRUE(answer_->delivered && answer_->ok);
  EXPECT_TRUE(answer_->value.is_null());
  EXPECT_TRUE(wait_until_collected(pid));

  // A second call from the bundled-page scheme, after the server is gone, still answers null, so a
  // repeated kill is not an error.
  ASSERT_TRUE(call("kill_server", "oriel://localhost/index.html"));
  EXPECT_TRUE(answer_->ok);
  EXPECT_TRUE(answer_->value.is_null());
}

TEST_F(HooksTest, KillServerFromAnotherOriginIsRefusedAndStopsNothing) {
  pid_t pid = register_running_server();
  ASSERT_TRUE(call("kill_server", "http://127.0.0.1:3456/"));
  EXPECT_TRUE(answer_->delivered);
  EXPECT_FALSE(answer_->ok);
  EXPECT_EQ(answer_->value, std::string(kKillServerRefusal));
  ASSERT_TRUE(call("kill_server", "http://localhost:3456/", "second"));
  EXPECT_FALSE(answer_->ok);
  EXPECT_TRUE(is_running(pid));
  // Both refusals left the child alive, so the test stops it through the stored state to clean up.
  stop_server(*app_.state<ServerProcess>());
  EXPECT_TRUE(wait_until_collected(pid));
}

TEST_F(HooksTest, KillServerWithoutStateIsAnError) {
  ASSERT_TRUE(call("kill_server"));
  EXPECT_FALSE(answer_->ok);
  // With no ServerProcess managed, the error names both the missing state and the command.
  std::string message = answer_->value.get<std::string>();
  EXPECT_NE(message.find("state"), std::string::npos);
  EXPECT_NE(message.find("kill_server"), std::string::npos);
}

TEST_F(HooksTest, KillServerWithABrokenLockStillAnswersNull) {
  pid_t pid = register_running_server();
  std::shared_ptr<ServerProcess> state = app_.state<ServerProcess>();
  // Throwing inside with_slot breaks the slot's lock. kill_server still answers null but cannot
  // reach the child, which the test then kills itself.
  EXPECT_THROW(state->with_slot([](auto&) { throw oriel::PanicUnwind{"failed"}; }),
               oriel::PanicUnwind);
  ASSERT_TRUE(call("kill_server"));
  EXPECT_TRUE(answer_->ok);
  EXPECT_TRUE(answer_->value.is_null());
  EXPECT_TRUE(is_running(pid));
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(wait_until_collected(pid));
}

TEST_F(HooksTest, OnlyTheExitEventTerminatesTheServer) {
  pid_t pid = register_running_server();
  // None of these events stops the server, not even an exit request.
  for (oriel::RunEventKind kind :
       {oriel::RunEventKind::kReady, oriel::RunEventKind::kWindowCloseRequested,
        oriel::RunEventKind::kWindowDestroyed, oriel::RunEventKind::kExitRequested}) {
    handle_run_event(app_, oriel::RunEvent{kind, 0, "main"});
  }
  EXPECT_TRUE(is_running(pid));
  handle_run_event(app_, oriel::RunEvent{oriel::RunEventKind::kExit, 0, ""});
  EXPECT_TRUE(wait_until_collected(pid));
  // Only kExit stops it, and a second kExit with the slot already empty is tolerated.
  handle_run_event(app_, oriel::RunEvent{oriel::RunEventKind::kExit, 0, ""});  // slot empty
}

TEST_F(HooksTest, ExitEventWithoutStateIsFatal) {
  // kExitRequested without state does nothing. kExit without a managed ServerProcess panics, and
  // the message names the state type.
  handle_run_event(app_, oriel::RunEvent{oriel::RunEventKind::kExitRequested, 0, ""});
  try {
    handle_run_event(app_, oriel::RunEvent{oriel::RunEventKind::kExit, 0, ""});
    FAIL() << "no panic";
  } catch (const oriel::PanicUnwind& panic) {
    EXPECT_NE(panic.message.find("solvaren_lib::ServerProcess"), std::string::npos);
  }
}

}  // namespace
}  // namespace solvaren
