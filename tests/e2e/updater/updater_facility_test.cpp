// The update facility inside a built application (a backend without a display): settings
// from the configuration, commands answered from worker threads, download events sent to the
// calling window only, and the program's folder replaced or left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/app_core.h"
#include "core/backend.h"
#include "fakes.h"
#include "release_server.h"
#include "test_support.h"
#include "updater/updater_facility.h"

namespace oriel::update {
namespace {

using updater_test::MinisignKey;
using updater_test::ReleaseServer;
using updater_test::ReleaseSuite;
using updater_test::TempDir;

// Tasks posted from any thread wait in a queue until the test, acting as the main loop,
// runs them.
class QueueBackend final : public detail::Backend {
 public:
  // Nothing to set up: no display is used, and windows are created as fakes.
  Expected<void> start(detail::BackendHost&) override { return {}; }
  // Calls on_ready at once and returns; no loop runs here, and posted tasks are run only by
  // pump_until.
  void run_loop(std::function<void()> on_ready) override { on_ready(); }
  void quit() override {}
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // Wakes a pump_until that is waiting, so the new task runs without waiting for the cap.
    changed_.notify_all();
  }
  Expected<std::shared_ptr<Window>> create_window(const detail::WindowSpec& spec) override {
    return std::shared_ptr<Window>(
        std::make_shared<testing::FakeWindow>(spec.config->label, spec.start_url));
  }
  void shut_down() override {}

  // Runs posted tasks until `done` holds. The cap only stops a broken test from hanging.
  void pump_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      std::unique_lock lock(mutex_);
      // Wakes for a queued task, for `done`, or at the cap. `done` runs while mutex_ is held, so
      // it must not post a task itself.
      changed_.wait_until(lock, give_up, [&] { return !tasks_.empty() || done(); });
      if (tasks_.empty()) {
        // With an empty queue, this returns once `done` holds or the cap has passed, and otherwise
        // waits again.
        if (done() || std::chrono::steady_clock::now() >= give_up) return;
        continue;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released before the task runs, so a task can post further tasks without
      // blocking on mutex_.
      lock.unlock();
      task();
    }
  }
  // Lets a responder on another thread end the wait without posting a task, so that pump_until
  // checks `done` again.
  void wake() { changed_.notify_all(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
};

struct Answer {
  bool ok = false;
  Json value;
};

class UpdaterFacilityTest : public ::testing::Test {
 protected:
  // One ReleaseSuite serves every test in the suite. server_ and key_ point into it and stay valid
  // until TearDownTestSuite deletes it.
  static void SetUpTestSuite() {
    suite_ = new ReleaseSuite();
    server_ = &suite_->server;
    key_ = &suite_->key;
  }
  static void TearDownTestSuite() { delete suite_; }

  // Each test starts with a program folder at 2.0.5 and a release folder at 2.1.0 whose server.js
  // is 200000 bytes.
  void SetUp() override {
    updater_test::write_file(program_ / "solvaren", "program 2.0.5");
    updater_test::write_file(program_ / "nextjs-server" / "server.js", "server 2.0.5");
    updater_test::write_file(release_ / "solvaren", "program 2.1.0");
    updater_test::write_file(release_ / "nextjs-server" / "server.js", std::string(200000, 'n'));
    // `-C release_ .` stores entries relative to the release folder, so the archive unpacks with
    // the program folder's layout.
    auto packed = updater_test::run_program(
        {"tar", "-czf", (dir_ / "p.tar.gz").string(), "-C", release_.string(), "."});
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
  }

  // check later reports these notes as `body`.
  void publish(const std::string& signature, const std::string& version = "2.1.0") {
    server_->publish(dir_ / "p.tar.gz", "p.tar.gz", version, signature,
                     {{"notes", "Release notes"}});
  }

  // Registers only the updater facility, pointed at executable_, so a test that moves executable_
  // must do so before build. The CA file makes the facility accept the test server's HTTPS
  // certificate. backend_ is a raw pointer into the backend that the App now owns.
  Expected<App> build(Json settings) {
    Context context;
    context.config.facilities.emplace("updater", std::move(settings));
    context.package_info.name = "Solvaren";
    context.package_info.package_name = "solvaren";
    context.package_info.version = *Version::parse("2.0.5");
    context.assets =
        std::make_unique<testing::MapAssets>(std::vector<std::pair<std::string, std::string>>{});
    UpdaterOptions options;
    options.ca_file = server_->ca_file();
    Builder builder;
    builder.facility(make_updater_facility(options, executable_));
    auto backend = std::make_unique<QueueBackend>();
    backend_ = backend.get();
    auto app = detail::build_app(std::move(builder), std::move(context), std::move(backend));
    if (app) {
      // Two windows exist, so a test can tell whether events reach only the window that called.
      for (const char* label : {"main", "other"}) {
        auto window = std::make_shared<testing::FakeWindow>(label, "http://localhost:3456/");
        windows_[label] = window;
        app->handle().core().windows.add(window);
      }
    }
    return app;
  }

  Json settings() const {
    return Json{{"endpoints", {server_->https_url("/releases/solvaren/latest.json")}},
                {"pubkey", key_->pubkey_setting()}};
  }

  // Calls a command of the facility from the window "main" and waits for its answer while
  // running the main-thread tasks it posts.
  Answer call(App& app, const std::string& command, Json args = Json::object()) {
    // The answer and its mutex are shared with the responder, which may run on a worker thread and
    // outlive this call.
    auto answer = std::make_shared<std::optional<Answer>>();
    auto mutex = std::make_shared<std::mutex>();
    QueueBackend* backend = backend_;
    Responder reply([answer, mutex, backend](bool ok, Json value) {
      {
        std::lock_guard lock(*mutex);
        *answer = Answer{ok, std::move(value)};
      }
      // The answer is stored before the wake, so the re-checked `done` sees it.
      backend->wake();
    });
    Invocation invocation{"plugin:updater|" + command, std::move(args), "main", "main",
                          "http://localhost:3456/"};
    // The first facility is the updater, because build registers no other.
    Facility& facility = *app.handle().core().facilities.front();
    // handle returns true for a command name the facility knows, and the reply arrives later
    // through `reply`.
    EXPECT_TRUE(facility.handle(app.handle(), command, invocation, reply));
    backend_->pump_until([&] {
      std::lock_guard lock(*mutex);
      return answer->has_value();
    });
    std::lock_guard lock(*mutex);
    // If pump_until gave up at the cap, this yields a failed answer that reads "no answer".
    return answer->value_or(Answer{false, "no answer"});
  }

  // The download events a window received, as {event, data} pairs.
  std::vector<Json> events_of(const std::string& label) const {
    std::vector<Json> events;
    const std::string prefix = "dispatch_event(\"oriel://update-download\", ";
    for (const std::string& script : windows_.at(label)->scripts) {
      // Scripts for other events lack the prefix and are skipped.
      const std::size_t at = script.find(prefix);
      if (at == std::string::npos) continue;
      const std::size_t start = at + prefix.size();
      events.push_back(Json::parse(script.substr(start, script.rfind(");") - start)));
    }
    return events;
  }

  static ReleaseSuite* suite_;
  static ReleaseServer* server_;
  static MinisignKey* key_;

  TempDir dir_;
  const std::filesystem::path program_ = dir_ / "program";
  const std::filesystem::path release_ = dir_ / "release";
  // Not const, so a test can point the updater at a program in another folder before calling
  // build.
  std::filesystem::path executable_ = program_ / "solvaren";  // the program being updated
  QueueBackend* backend_ = nullptr;
  std::map<std::string, std::shared_ptr<testing::FakeWindow>> windows_;
};

ReleaseSuite* UpdaterFacilityTest::suite_ = nullptr;
ReleaseServer* UpdaterFacilityTest::server_ = nullptr;
MinisignKey* UpdaterFacilityTest::key_ = nullptr;

TEST_F(UpdaterFacilityTest, MalformedSettingsFailTheApplicationBuild) {
  // The three cases are null settings, an http endpoint, and a pubkey of "x". Each must stop the
  // build with "invalid updater settings".
  for (Json bad : {Json(nullptr),
                   Json{{"endpoints", {server_->http_url("/latest.json")}},
                        {"pubkey", key_->pubkey_setting()}},
                   Json{{"endpoints", {server_->https_url("/latest.json")}}, {"pubkey", "x"}}}) {
    auto app = build(bad);
    ASSERT_FALSE(app) << bad.dump();
    EXPECT_NE(app.error().find("invalid updater settings"), std::string::npos) << app.error();
  }
}

TEST_F(UpdaterFacilityTest, CheckThenDownloadAndInstallFromThePage) {
  publish(key_->sign(dir_ / "p.tar.gz"));
  auto app = build(settings());
  ASSERT_TRUE(app) << app.error();

  Answer checked = call(*app, "check");
  ASSERT_TRUE(checked.ok) << checked.value.dump();
  EXPECT_EQ(checked.value["version"], "2.1.0");
  EXPECT_EQ(checked.value["currentVersion"], "2.0.5");
  EXPECT_EQ(checked.value["body"], "Release notes");
  // The unsigned id names the found update when it is passed to download_and_install.
  ASSERT_TRUE(checked.value["id"].is_number_unsigned());

  Answer installed = call(*app, "download_and_install", Json{{"id", checked.value["id"]}});
  ASSERT_TRUE(installed.ok) << installed.value.dump();
  EXPECT_TRUE(installed.value.is_null());
  // After the install, the program folder holds exactly the release folder's files.
  EXPECT_EQ(updater_test::snapshot(program_), updater_test::snapshot(release_));

  const std::vector<Json> events = events_of("main");
  // The expected sequence is one Started event, one or more Progress events, and one Finished
  // event.
  ASSERT_GE(events.size(), 3u);
  const auto size = std::filesystem::file_size(dir_ / "p.tar.gz");
  EXPECT_EQ(events.front(), (Json{{"id", checked.value["id"]},
                                  {"event", "Started"},
                                  {"data", {{"contentLength", size}}}}));
  EXPECT_EQ(events.back(), (Json{{"id", checked.value["id"]}, {"event", "Finished"}}));
  uint64_t received = 0;
  // Only the events between the first and the last are Progress events, and their chunkLength
  // values must add up to the archive's size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(received, size);
  // The page called from "main", so "other" must have received no download events.
  EXPECT_TRUE(events_of("other").empty()) << "events go to the calling window only";
}

TEST_F(UpdaterFacilityTest, BadSignatureIsReportedAndNothingChanges) {
  MinisignKey stranger(dir_ / "stranger");
  // The package is signed with a key other than the one in the settings, so the install is refused
  // and the program is left as before.
  publish(stranger.sign(dir_ / "p.tar.gz"));
  auto app = build(settings());
  ASSERT_TRUE(app) << app.error();
  const auto before = updater_test::snapshot(program_);
  ASSERT_TRUE(call(*app, "check").ok);
  Answer installed = call(*app, "download_and_install");
  ASSERT_FALSE(installed.ok);
  EXPECT_NE(installed.value.get<std::string>().find("not genuine"), std::string::npos)
      << installed.value.dump();
  EXPECT_EQ(updater_test::snapshot(program_), before);
}

TEST_F(UpdaterFacilityTest, ProgramAloneInASharedFolderIsNotUpdated) {
  // Like ~/.local/bin: the program beside other programs, without its server folder.
  const std::filesystem::path shared = dir_ / "bin";
  updater_test::write_file(shared / "solvaren", "program 2.0.5");
  updater_test::write_file(shared / "other-tool", "another program");
  updater_test::write_file(shared / "helper.sh", "#!/bin/sh\n");
  updater_test::write_file(shared / "lib" / "other.so", "a library");
  executable_ = shared / "solvaren";
  publish(key_->sign(dir_ / "p.tar.gz"));
  auto app = build(settings());
  ASSERT_TRUE(app) << app.error();
  const auto before = updater_test::snapshot(shared);
  // The names in the parent folder are recorded too, so a refused install leaves no new folder
  // next to the shared one.
  const auto names_before = updater_test::folder_names(dir_.path());

  ASSERT_TRUE(call(*app, "check").ok);
  Answer installed = call(*app, "download_and_install");
  ASSERT_FALSE(installed.ok);
  EXPECT_NE(installed.value.get<std::string>().find("not laid out as the program is shipped"),
            std::string::npos)
      << installed.value.dump();
  EXPECT_EQ(updater_test::snapshot(shared), before);
  EXPECT_EQ(updater_test::folder_names(dir_.path()), names_before);
}

TEST_F(UpdaterFacilityTest, CommandsNeedAFoundUpdateAndKnownNames) {
  publish(key_->sign(dir_ / "p.tar.gz"));
  auto app = build(settings());
  ASSERT_TRUE(app) << app.error();
  const auto before = updater_test::snapshot(program_);
  // Before any check has found an update, all three download commands fail.
  for (const char* command : {"download_and_install", "download", "install"}) {
    Answer answer = call(*app, command);
    EXPECT_FALSE(answer.ok) << command;
  }
  ASSERT_TRUE(call(*app, "check").ok);
  // Calls with an unknown id, an onEvent that is not a channel, and a string id all fail.
  EXPECT_FALSE(call(*app, "download_and_install", Json{{"id", 999}}).ok);
  Answer no_channel = call(*app, "download", Json{{"onEvent", 5}});
  EXPECT_FALSE(no_channel.ok);
  EXPECT_EQ(no_channel.value, "invalid args `onEvent` for command `download`: expected a channel");
  EXPECT_FALSE(call(*app, "download_and_install", Json{{"id", "1"}}).ok);
  EXPECT_EQ(updater_test::snapshot(program_), before);

  // A later look-up that finds nothing newer forgets the earlier find.
  publish(key_->sign(dir_ / "p.tar.gz"), "2.0.5");
  Answer nothing = call(*app, "check");
  ASSERT_TRUE(nothing.ok) << nothing.value.dump();
  EXPECT_TRUE(nothing.value.is_null());
  EXPECT_FALSE(call(*app, "download_and_install").ok);
  EXPECT_EQ(updater_test::snapshot(program_), before);

  Facility& facility = *app->handle().core().facilities.front();
  Responder ignored([](bool, Json) {});
  // An unknown command makes handle return false, so the responder is never used.
  EXPECT_FALSE(facility.handle(app->handle(), "spawn", Invocation{}, ignored));
}

}  // namespace
}  // namespace oriel::update
