/*
 * Drives detail::dispatch_command and checks where each command string lands: a facility reached
 * through the plugin prefix, an ACL refusal, a not-found reply, or the application's own handler.
 * The Dispatch fixture builds CommandRoutes from four parts: an access check that logs every key
 * and page origin it is asked about and returns a fixed answer, one group facility, one ordinary
 * facility, and app_handler. Each call gathers the single reply into an Outcome.
 * RecordingFacility's shared journal shows which facilities were reached.
 */
#include "core/dispatch.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace oriel {
namespace {

using testing::RecordingFacility;

// answered stays false unless the Responder's callback ran, so a dispatch that never replies is
// caught.
struct Outcome {
  bool answered = false;
  bool ok = false;
  Json value;
};

// Every question the access check was asked, in order, so tests can inspect both the keys and the
// parsed origins.
struct AccessLog {
  std::vector<std::string> keys;
  std::vector<acl::PageOrigin> origins;
};

// The one application command of the program, and one that throws.
bool app_handler(AppHandle&, const Invocation& call, const Responder& reply) {
  if (call.command == "kill_server") {
    reply.resolve(nullptr);
    return true;
  }
  // Throwing rather than replying lets the table check that dispatch turns a handler exception
  // into an error reply carrying its message.
  if (call.command == "explode") throw std::runtime_error("handler failed");
  return false;
}

class Dispatch : public ::testing::Test {
 protected:
  Dispatch() {
    // groups and facilities are separate route lists: window sits in the first, dialog in the
    // second.
    groups.push_back(std::make_unique<RecordingFacility>("window", journal));
    facilities.push_back(std::make_unique<RecordingFacility>("dialog", journal));
  }

  // allow is copied into the access lambda, which captures the fixture by reference to log into
  // access.
  Outcome call(std::string command, bool allow, std::string url = "oriel://localhost/index.html",
               std::string window = "main") {
    detail::CommandRoutes routes{[&, allow](std::string_view key, std::string_view,
                                            std::string_view, const acl::PageOrigin& origin) {
                                   access.keys.emplace_back(key);
                                   access.origins.push_back(origin);
                                   return allow;
                                 },
                                 groups, facilities, app_handler};
    Outcome outcome;
    Responder reply([&](bool ok, Json value) { outcome = Outcome{true, ok, std::move(value)}; });
    Invocation invocation{std::move(command), Json{{"x", 1}}, window, window, std::move(url)};
    // A null AppHandle suffices because none of the handlers used here touch the app.
    AppHandle app(nullptr);
    detail::dispatch_command(routes, app, invocation, reply);
    return outcome;
  }

  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  std::vector<std::unique_ptr<Facility>> groups, facilities;
  AccessLog access;
};

TEST_F(Dispatch, RoutesTable) {
  struct Case {
    std::string command;
    bool allow;
    bool ok;
    Json value;
    std::vector<std::string> reached;  // what the facilities saw
  };
  const Json facility_answer = Json{{"facility", "dialog"}, {"args", {{"x", 1}}}};
  // Facility names are case-sensitive. window|fetch passes with access denied because
  // RecordingFacility exempts fetch, yet dialog|fetch is refused even though dialog is the same
  // class, so the exemption is honoured only for the group list. "missing" reaches the facility
  // and still comes back as not found, while a key without a bar never reaches one. kill_server is
  // answered with access denied, and an unknown bare command is not found.
  const std::vector<Case> cases = {
      {"plugin:dialog|open", true, true, facility_answer, {"handle dialog open"}},
      {"plugin:dialog|open", false, false, "Command plugin:dialog|open not allowed by ACL", {}},
      {"plugin:Dialog|open", false, false, "Command plugin:Dialog|open not allowed by ACL", {}},
      {"plugin:window|title",
       true,
       true,
       Json{{"facility", "window"}, {"args", {{"x", 1}}}},
       {"handle window title"}},
      {"plugin:window|fetch",
       false,
       true,
       Json{{"facility", "window"}, {"args", {{"x", 1}}}},
       {"handle window fetch"}},
      {"plugin:dialog|fetch", false, false, "Command plugin:dialog|fetch not allowed by ACL", {}},
      {"plugin:nothing|open", true, false, "command plugin:nothing|open not found", {}},
      {"plugin:dialog|missing",
       true,
       false,
       "command plugin:dialog|missing not found",
       {"handle dialog missing"}},
      {"plugin:dialog", true, false, "command plugin:dialog not found", {}},
      {"plugin:dialog|throws", true, false, "facility failed", {"handle dialog throws"}},
      {"kill_server", false, true, nullptr, {}},
      {"unknown", true, false, "command unknown not found", {}},
      {"explode", false, false, "handler failed", {}},
  };
  for (const Case& c : cases) {
    // Cleared for every case, so each row's reached list only holds its own call.
    journal->clear();
    Outcome outcome = call(c.command, c.allow);
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.value, c.value);
    EXPECT_EQ(*journal, c.reached);
  }
}

TEST_F(Dispatch, ApplicationCommandsSkipTheAccessCheck) {
  // Even from a foreign URL and another window, the application command never consults the access
  // check, and neither does an unknown bare command.
  call("kill_server", false, "https://elsewhere.example/", "other");
  call("unknown", false);
  EXPECT_TRUE(access.keys.empty());
}

TEST_F(Dispatch, AccessCheckSeesTheKeyAsSentAndThePageOrigin) {
  call("plugin:dialog|open", true, "oriel://localhost/index.html");
  call("plugin:dialog|open", true, "http://localhost:3456/app?q=1#top");
  // A host that merely starts with localhost is not counted as packaged.
  call("plugin:dialog|open", true, "oriel://localhost.evil/index.html");
  ASSERT_EQ(access.origins.size(), 3u);
  EXPECT_EQ(access.keys[0], "plugin:dialog|open");
  EXPECT_TRUE(access.origins[0].packaged);
  EXPECT_FALSE(access.origins[1].packaged);
  EXPECT_EQ(access.origins[1].url, "http://localhost:3456/app?q=1#top");
  EXPECT_FALSE(access.origins[2].packaged);
}

TEST_F(Dispatch, WithoutAnAuthorityEveryShellCommandIsRefused) {
  // access_check_of(nullptr) yields the check used when no authority is supplied.
  detail::CommandRoutes routes{detail::access_check_of(nullptr), groups, facilities, app_handler};
  Outcome outcome;
  Responder reply([&](bool ok, Json value) { outcome = Outcome{true, ok, std::move(value)}; });
  AppHandle app(nullptr);
  detail::dispatch_command(
      routes, app,
      Invocation{"plugin:dialog|open", Json::object(), "main", "main", "oriel://localhost/"},
      reply);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "Command plugin:dialog|open not allowed by ACL");
}

}  // namespace
}  // namespace oriel
