// Channels in a real browser view: a page receives 10,000 ordered messages and one of 1 MB,
// fetching needs no grant, a guessed id and the id of a channel of the page before a reload are
// refused; the update download's progress arrives on the page's channel; and an event the shell
// sends a page before answering its command arrives before the command settles.
#include <gtest/gtest.h>

#include <map>

#include "child_process.h"
#include "files.h"
#include "program_run.h"
#include "release_server.h"
#include "test_support.h"

namespace solvaren::channel_e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string kUnknown =
    ": a page can only fetch from channels it made and passed to a command since it was loaded";

// One run of channel_app with a page script of pages/; its reports by step.
std::map<std::string, Json> run_page(const std::string& script,
                                     std::map<std::string, std::string> environment) {
  test::TempDir out;
  environment["CHANNEL_PAGE"] = std::string(CHANNEL_PAGES) + "/" + script;
  auto child = test::ChildProcess::start(
      {CHANNEL_APP, {}, environment, {}, out.path() / "stdout.txt", out.path() / "stderr.txt"});
  EXPECT_TRUE(child);
  if (!child) return {};
  const auto code = child->wait_for_exit(120s);
  std::map<std::string, Json> reports;
  for (const std::string& line : test::lines_of(test::read_file(out.path() / "stdout.txt"))) {
    Json report = Json::parse(line, nullptr, false);
    if (report.is_object()) reports[report.value("step", "")] = report.value("value", Json());
  }
  EXPECT_EQ(code, std::optional<int>(0))
      << test::read_file(out.path() / "stdout.txt") << test::read_file(out.path() / "stderr.txt");
  return reports;
}

TEST(ChannelEndToEnd, OrderedLargeAndOnlyForThePageThatMadeIt) {
  auto reports = run_page("stream.js", {{"CHANNEL_NO_GRANTS", "1"}});

  // The page holds no grant, and the channel still delivers: its fetch needs none.
  EXPECT_EQ(reports["no_grant"],
            (Json{{"ok", false}, {"error", "Command plugin:app|version not allowed by ACL"}}));
  EXPECT_EQ(
      reports["stream"],
      (Json{{"count", 10000}, {"inOrder", true}, {"largeLength", 1048576}, {"largeIntact", true}}));
  EXPECT_EQ(reports["own_fetch"], (Json{{"ok", true}, {"value", Json::array()}}));
  // Other commands of the group are not exempt.
  EXPECT_EQ(reports["not_exempt"],
            (Json{{"ok", false}, {"error", "Command plugin:channel|list not allowed by ACL"}}));

  // A guessed id, one never passed to a command, and one of the page before the reload.
  EXPECT_EQ(reports["guessed"],
            (Json{{"ok", false}, {"error", "unknown channel 4242" + kUnknown}}));
  for (const char* step : {"unpassed", "stale"}) {
    const Json& report = reports[step];
    ASSERT_TRUE(report.is_object()) << step;
    EXPECT_EQ(report["outcome"],
              (Json{{"ok", false},
                    {"error", "unknown channel " + std::to_string(report["id"].get<uint64_t>()) +
                                  kUnknown}}))
        << step;
  }
  EXPECT_EQ(reports["after_reload"], (Json{0, 1, 2}));
}

TEST(ChannelEndToEnd, UpdateDownloadReportsOnThePagesChannel) {
  updater_test::ReleaseSuite suite;
  const auto program = suite.dir.path() / "program";
  const auto release = suite.dir.path() / "release";
  const auto package = suite.dir.path() / "p.tar.gz";
  updater_test::write_file(program / "solvaren", "program 2.0.5");
  updater_test::write_file(program / "nextjs-server" / "server.js", "server 2.0.5");
  updater_test::write_file(release / "solvaren", "program 2.1.0");
  updater_test::write_file(release / "nextjs-server" / "server.js", std::string(300000, 'n'));
  ASSERT_EQ(
      updater_test::run_program({"tar", "-czf", package.string(), "-C", release.string(), "."})
          .exit_code,
      0);
  suite.server.publish(package, "p.tar.gz", "2.1.0", suite.key.sign(package));

  auto reports = run_page(
      "update.js", {{"UPDATE_FEED", suite.server.https_url("/releases/solvaren/latest.json")},
                    {"UPDATE_PUBKEY", suite.key.pubkey_setting()},
                    {"UPDATE_CA", suite.server.ca_file().string()},
                    {"UPDATE_PROGRAM", program.string()}});
  EXPECT_EQ(reports["installed"], (Json{{"ok", true}, {"value", nullptr}}));
  const Json& update = reports["update"];
  ASSERT_TRUE(update.is_object());
  const Json& messages = update["channel"];
  ASSERT_GE(messages.size(), 3u) << update;
  const auto size = std::filesystem::file_size(package);
  EXPECT_EQ(
      messages.front(),
      (Json{{"id", update["id"]}, {"event", "Started"}, {"data", {{"contentLength", size}}}}));
  EXPECT_EQ(messages.back(), (Json{{"id", update["id"]}, {"event", "Finished"}}));
  uint64_t received = 0;
  for (std::size_t at = 1; at + 1 < messages.size(); ++at) {
    EXPECT_EQ(messages[at]["event"], "Progress");
    received += messages[at]["data"]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(received, size);
  // The download event still comes too, with the same messages.
  EXPECT_EQ(update["events"], messages);
  EXPECT_EQ(updater_test::snapshot(program), updater_test::snapshot(release));
}

TEST(BridgeOrder, AnEventSentBeforeTheAnswerArrivesBeforeTheCommandSettles) {
  auto reports = run_page("order.js", {});
  EXPECT_EQ(reports["order"], (Json{{"heard", 200}, {"late", Json::array()}}));
}

}  // namespace
}  // namespace solvaren::channel_e2e
