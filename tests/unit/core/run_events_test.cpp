// The run-event sequence. Running an application ends the process, so each run happens in a
// death-test child and is judged by its exit code and what it wrote to standard error.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/app_core.h"
#include "fakes.h"

namespace oriel {
namespace {

// Short names for the printed lines the death tests match against.
const char* kind_name(RunEventKind kind) {
  switch (kind) {
    case RunEventKind::kReady:
      return "ready";
    case RunEventKind::kWindowCloseRequested:
      return "close_requested";
    case RunEventKind::kWindowDestroyed:
      return "destroyed";
    case RunEventKind::kExitRequested:
      return "exit_requested";
    case RunEventKind::kExit:
      return "exit";
  }
  return "?";
}

// One line per event: the source, the kind, the window label (empty for app-wide events) and the
// exit code, or -1 when the event carries none.
void print_event(const char* who, const RunEvent& event) {
  std::fprintf(stderr, "%s %s %s %d\n", who, kind_name(event.kind), event.window_label.c_str(),
               event.exit_code.value_or(-1));
}

// Declines every command and only prints the run events it receives, so stderr shows facility
// order relative to the run callback.
class PrintingFacility final : public Facility {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(AppHandle&, std::string_view, const Invocation&, const Responder&) override {
    return false;
  }
  void on_run_event(AppHandle&, const RunEvent& event) override { print_event("facility", event); }
};

void callback(AppHandle&, const RunEvent& event) {
  print_event("callback", event);
}

Expected<void> setup_ok(AppHandle& app) {
  std::fprintf(stderr, "setup windows=%zu\n", app.windows().size());
  return {};
}

Expected<void> setup_fails(AppHandle&) {
  return fail("port check broke");
}

bool kill_server(AppHandle&, const Invocation& call, const Responder& reply) {
  if (call.command != "kill_server") return false;
  reply.resolve(Json{{"from", call.url}});
  return true;
}

// Two configured windows, with later marked not to be created, so exactly one create line appears
// and setup sees one window.
Context two_window_context() {
  Context context;
  context.assets = std::make_unique<testing::MapAssets>(
      std::vector<std::pair<std::string, std::string>>{{"/index.html", "x"}});
  WindowConfig main;
  main.label = "main";
  WindowConfig later;
  later.label = "later";
  later.create = false;
  context.config.app.windows = {main, later};
  return context;
}

// The scenario receives the host FakeBackend was started with, downcast to AppCore. run does not
// return, so the process ends inside the death-test child.
[[noreturn]] void run_app(SetupHook setup, std::function<void(detail::AppCore&)> scenario) {
  auto record = std::make_shared<testing::FakeBackend::Record>();
  record->scenario = [scenario](detail::BackendHost& host) {
    scenario(static_cast<detail::AppCore&>(host));
  };
  Builder builder;
  builder.facility(std::make_unique<PrintingFacility>()).setup(setup);
  auto app = detail::build_app(std::move(builder), two_window_context(),
                               std::make_unique<testing::FakeBackend>(record));
  // abort gives none of the expected exit codes, so a build failure fails the death test.
  if (!app) std::abort();
  std::move(*app).run(callback);
}

TEST(RunEventsDeathTest, LastWindowClosedEndsTheLoopWithZero) {
  // The window is created, assets are prepared and setup runs. For each event the facility hears
  // it before the run callback, and destroying the last window leads to exit_requested and then
  // exit with code 0.
  EXPECT_EXIT(run_app(setup_ok,
                      [](detail::AppCore& core) {
                        core.on_window_close_requested("main");
                        core.on_window_destroyed("main");
                      }),
              ::testing::ExitedWithCode(0),
              "create main oriel://localhost/index.html\n"
              "prepare\n"
              "setup windows=1\n"
              "facility ready  -1\n"
              "callback ready  -1\n"
              "facility close_requested main -1\n"
              "callback close_requested main -1\n"
              "facility destroyed main -1\n"
              "callback destroyed main -1\n"
              "facility exit_requested  -1\n"
              "callback exit_requested  -1\n"
              "facility exit  0\n"
              "callback exit  0\n$");
}

TEST(RunEventsDeathTest, ExitWithACodeEndsTheProcessWithThatCode) {
  // The pattern starts mid-stream and is anchored only at the end; exit(7) skips the window events
  // and carries 7 through both exit events.
  EXPECT_EXIT(run_app(setup_ok, [](detail::AppCore& core) { core.handle().exit(7); }),
              ::testing::ExitedWithCode(7),
              "callback ready  -1\n"
              "facility exit_requested  7\n"
              "callback exit_requested  7\n"
              "facility exit  7\n"
              "callback exit  7\n$");
}

TEST(RunEventsDeathTest, FailingSetupHookIsFatal) {
  // A setup error surfaces as a panic message naming the hook and the error text, with exit code
  // 101.
  EXPECT_EXIT(run_app(setup_fails, [](detail::AppCore&) {}), ::testing::ExitedWithCode(101),
              "thread '.*' panicked at .*\nsetup hook failed: port check broke\n");
}

TEST(RunEventsDeathTest, PanicInACommandHandlerEndsTheProcessWith101) {
  // std::exit(0) is reached only if run_or_exit_on_panic returns, which would fail the expected
  // 101.
  EXPECT_EXIT(
      {
        run_or_exit_on_panic([] { panic("handler gave up"); });
        std::exit(0);
      },
      ::testing::ExitedWithCode(101), "handler gave up");
}

TEST(BridgeMessages, CallsCarryTheAddressTheViewReports) {
  auto record = std::make_shared<testing::FakeBackend::Record>();
  Builder builder;
  builder.invoke_handler(kill_server);
  auto app = detail::build_app(std::move(builder), Context{},
                               std::make_unique<testing::FakeBackend>(record));
  ASSERT_TRUE(app);
  detail::AppCore& core = app->handle().core();
  auto send = [&](const std::string& message) {
    std::pair<bool, Json> outcome{false, nullptr};
    // Passes the window label, page address, page number and raw JSON text; the reply is read
    // right after the call returns.
    core.on_bridge_message("main", "http://localhost:3456/", 1, message,
                           Responder([&](bool ok, Json value) {
                             outcome = {ok, value};
                           }));
    return outcome;
  };
  auto routed = send(Json{{"command", "kill_server"}, {"args", nullptr}}.dump());
  EXPECT_TRUE(routed.first);
  EXPECT_EQ(routed.second, (Json{{"from", "http://localhost:3456/"}}))
      << "the page address comes from the browser view, not the message";
  auto claimed =
      send(Json{{"command", "kill_server"}, {"url", "oriel://localhost/"}, {"page", "x"}}.dump());
  EXPECT_EQ(claimed.second, (Json{{"from", "http://localhost:3456/"}}));
  // Text that is not valid JSON is refused with a fixed message and reaches no handler.
  auto malformed = send("{");
  EXPECT_FALSE(malformed.first);
  EXPECT_EQ(malformed.second, "malformed command message");
}

TEST(BridgeMessages, PageScriptsEndWithTheFacilitiesInOrder) {
  auto journal = std::make_shared<std::vector<std::string>>();
  Builder builder;
  builder.facility(std::make_unique<testing::RecordingFacility>("shell", journal))
      .facility(std::make_unique<testing::RecordingFacility>("dialog", journal));
  auto app = detail::build_app(
      std::move(builder), Context{},
      std::make_unique<testing::FakeBackend>(std::make_shared<testing::FakeBackend::Record>()));
  ASSERT_TRUE(app);
  // Facility scripts come after whatever the core adds itself, in registration order.
  auto scripts = app->handle().core().page_scripts();
  ASSERT_GE(scripts.size(), 2u);
  EXPECT_EQ(scripts[scripts.size() - 2], "/* shell */");
  EXPECT_EQ(scripts.back(), "/* dialog */");
}

}  // namespace
}  // namespace oriel
