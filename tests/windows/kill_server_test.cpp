// The command handler's `kill_server` and the run-event callback on Windows, called
// directly against a shell core (no page script runs in this build's browser view, so no
// page can send the command): the server process is terminated with exit code 1.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/app_core.h"
#include "lib/hooks.h"
#include "lib/server_process.h"
#include "oriel/panic.h"
#include "support.h"

namespace solvaren {
namespace {

using namespace std::chrono_literals;
using testing::ProcessObserver;

struct Answer {
  bool delivered = false;
  bool ok = false;
  oriel::Json value;
};

class KillServer : public ::testing::Test {
 protected:
  KillServer() : core_(std::make_shared<oriel::detail::AppCore>()), app_(core_) {}

  // Calls the handler as the page at http://localhost:3456/ in window "main" would.
  bool call(const std::string& command) {
    oriel::Invocation invocation;
    invocation.command = command;
    invocation.args = oriel::Json::object();
    invocation.window_label = "main";
    invocation.webview_label = "main";
    invocation.url = "http://localhost:3456/";
    answer_ = std::make_shared<Answer>();
    oriel::Responder reply([answer = answer_](bool ok, oriel::Json value) {
      answer->delivered = true;
      answer->ok = ok;
      answer->value = std::move(value);
    });
    const bool handled = invoke_handler(app_, invocation, reply);
    answered_ = reply.answered();
    return handled;
  }

  // A stand-in server that runs until it is ended (it listens on a port of the system's
  // choice), registered as the running server.
  DWORD register_running_server() {
    os::StartSpec spec;
    spec.program = testing::own_folder() / "node.exe";
    spec.extra_env = {{"PORT", "0"}, {"SOLVAREN_STANDIN_SERVE", "1"}};
    auto child = os::start(std::move(spec));
    EXPECT_TRUE(child.has_value());
    const DWORD pid = child->id();
    ServerProcess state;
    EXPECT_TRUE(state.store(std::move(*child)));
    app_.manage(std::move(state));
    return pid;
  }

  std::shared_ptr<oriel::detail::AppCore> core_;
  oriel::AppHandle app_;
  std::shared_ptr<Answer> answer_;
  bool answered_ = false;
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
