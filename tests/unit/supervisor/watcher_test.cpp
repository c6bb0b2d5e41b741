// The readiness watcher against scripted peers on ephemeral loopback ports, with short
// pauses so that forty attempts take moments.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "lib/wait_for_server.h"
#include "scripted_peer.h"
#include "temp_folder.h"

namespace solvaren {
namespace {

using testing::ScriptedPeer;
using testing::TempFolder;

// Answers every connection with `first_line` after reading the probe.
ScriptedPeer::Script answer_always(std::string bytes) {
  // The probe is recorded before the answer so tests can compare it. Returning true makes the peer
  // close the connection after answering.
  return [bytes](int fd, int, ScriptedPeer& peer) {
    peer.record_request(fd);
    ScriptedPeer::send_text(fd, bytes);
    return true;
  };
}

// Answers the connections in order with the given bytes; the last one repeats.
ScriptedPeer::Script answer_in_turn(std::vector<std::string> answers) {
  // For answers {A, B}, connection 0 gets A and connections 1 and later get B. The vector must not
  // be empty, or size() - 1 wraps around.
  return [answers](int fd, int index, ScriptedPeer& peer) {
    peer.record_request(fd);
    size_t at = std::min(static_cast<size_t>(index), answers.size() - 1);
    ScriptedPeer::send_text(fd, answers[at]);
    return true;
  };
}

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_path_ = folder_.path() / "solvaren.log";
    // The file is created empty beforehand; the deleted-file test shows the watcher does not
    // create it, and drops lines without it.
    ASSERT_TRUE(os::create_truncate(log_path_).has_value());
  }

  WatcherSettings settings_for(uint16_t port) const {
    WatcherSettings settings;
    settings.port = port;
    // With 1 ms pauses, forty attempts finish quickly. The ready pause is also 1 ms, although the
    // log line still says "1s wait".
    settings.pause = std::chrono::milliseconds(1);
    settings.connect_timeout = std::chrono::milliseconds(500);
    settings.read_timeout = std::chrono::milliseconds(2000);
    settings.ready_pause = std::chrono::milliseconds(1);
    return settings;
  }

  void watch(const WatcherSettings& settings, bool accept_navigation = true) {
    // The navigation hook records each href and returns the chosen result; the listener hook
    // counts its calls and reports foreign_.
    NavigateFn navigate = [this, accept_navigation](const oriel::Url& url) {
      navigations_.push_back(url.href());
      return accept_navigation;
    };
    ListenerCheck listeners = [this] {
      ++listener_checks_;
      return foreign_;
    };
    watch_server(settings, navigate, listeners, log_path_);
  }

  std::vector<std::string> log_lines() const { return testing::read_lines(log_path_); }

  // The expected href goes through Url parsing so it carries the same normalisation as the URL the
  // watcher navigates to.
  static std::string target_href() { return oriel::Url::parse("http://localhost:3456")->href(); }

  TempFolder folder_;
  std::filesystem::path log_path_;
  std::vector<std::string> navigations_;
  os::ForeignListeners foreign_;  // what the listener check finds
  int listener_checks_ = 0;
};

TEST_F(WatcherTest, ProbeIsTheFixedHttp10Request) {
  std::string probe = probe_request("127.0.0.1", 3456);
  EXPECT_EQ(probe, "GET / HTTP/1.0\r\nHost: 127.0.0.1:3456\r\nConnection: close\r\n\r\n");
  // The byte count adds up as 16 for the request line, 22 for Host, 19 for Connection and 2 for
  // the closing blank line, giving 59.
  EXPECT_EQ(probe.size(), 59u);
}

TEST_F(WatcherTest, ServerUpAtOnceGivesThreeLinesAndNavigates) {
  ScriptedPeer peer(answer_always("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  watch(settings_for(peer.port()));

  EXPECT_EQ(log_lines(), (std::vector<std::string>{"HTTP test after 1 polls: HTTP/1.1 200 OK",
                                                   "server still up after 1s wait: true",
                                                   "navigate() result: true"}));
  EXPECT_EQ(navigations_, std::vector<std::string>{target_href()});
  // The listener check runs exactly once, after the port answered.
  EXPECT_EQ(listener_checks_, 1);
  ASSERT_FALSE(peer.requests().empty());
  EXPECT_EQ(peer.requests()[0], probe_request("127.0.0.1", peer.port()));
}

struct FirstLineCase {
  const char* name;
  std::string answer;
  std::string logged;
};

class FirstLineTest : public WatcherTest, public ::testing::WithParamInterface<FirstLineCase> {};

// The first answer decides; a ready status line follows on the second connection.
TEST_P(FirstLineTest, FirstAnswerIsLoggedAndJudged) {
  const FirstLineCase& c = GetParam();
  // The second connection always answers ready, so a first answer that is not ready costs one more
  // poll and nothing else.
  ScriptedPeer peer(answer_in_turn({c.answer, "HTTP/1.0 204 No Content\r\n\r\n"}));
  watch(settings_for(peer.port()));

  std::vector<std::string> lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "HTTP test after 1 polls: " + c.logged);
  // Readiness here means a case-sensitive "HTTP/" prefix. For example, "http/1.1 200 OK" is not
  // ready, which gives four lines: two polls, the still-up line and the navigate line.
  bool ready_at_once = c.logged.starts_with("HTTP/");
  if (ready_at_once) {
    EXPECT_EQ(lines.size(), 3u);
  } else {
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "HTTP test after 2 polls: HTTP/1.0 204 No Content");
  }
  EXPECT_EQ(lines.back(), "navigate() result: true");
  EXPECT_EQ(navigations_.size(), 1u);
}

// Only the first line's prefix decides, so a 500 status counts as ready. An immediate close and
// invalid UTF-8 both log "(no response)", while a bare "\r\n" logs an empty line. A
// 20000-character line is logged whole.
INSTANTIATE_TEST_SUITE_P(
    Answers, FirstLineTest,
    ::testing::Values(
        FirstLineCase{"ServerErrorCountsAsReady", "HTTP/1.1 500 Internal Server Error\r\n\r\n",
                      "HTTP/1.1 500 Internal Server Error"},
        FirstLineCase{"CrLfLineEnd", "HTTP/1.1 200 OK\r\nX: y\r\n\r\n", "HTTP/1.1 200 OK"},
        FirstLineCase{"BareLfLineEnd", "HTTP/1.1 200 OK\nX: y\n\n", "HTTP/1.1 200 OK"},
        FirstLineCase{"NoLineEndBeforeClose", "HTTP/1.0 200 OK", "HTTP/1.0 200 OK"},
        FirstLineCase{"LowerCaseIsNotReady", "http/1.1 200 OK\r\n\r\n", "http/1.1 200 OK"},
        FirstLineCase{"OtherProtocolIsNotReady", "SSH-2.0-OpenSSH_9.2\r\n", "SSH-2.0-OpenSSH_9.2"},
        FirstLineCase{"ImmediateCloseIsNoResponse", "", "(no response)"},
        FirstLineCase{"InvalidUtf8IsNoResponse", "HTTP/1.1 200 \xff\r\n", "(no response)"},
        FirstLineCase{"OnlyTheLineEndCountsAsEmptyLine", "\r\n", ""},
        FirstLineCase{"LongLineBeyondTheBuffer", "HTTP/1.1 200 " + std::string(20000, 'x') + "\n",
                      "HTTP/1.1 200 " + std::string(20000, 'x')}),
    [](const ::testing::TestParamInfo<FirstLineCase>& info) { return info.param.name; });

TEST_F(WatcherTest, PeerThatNeverAnswersTimesOutAsNoResponse) {
  // The first connection is kept open and silent, so the first poll can end only through the read
  // timeout.
  ScriptedPeer peer([](int fd, int index, ScriptedPeer& peer) {
    peer.record_request(fd);
    if (index == 0) return false;  // keep it open, say nothing
    ScriptedPeer::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n");
    return true;
  });
  WatcherSettings settings = settings_for(peer.port());
  // The read timeout is lowered to 100 ms so the silent first connection times out quickly.
  settings.read_timeout = std::chrono::milliseconds(100);
  watch(settings);

  std::vector<std::string> lines = log_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "HTTP test after 1 polls: (no response)");
  EXPECT_EQ(lines[1], "HTTP test after 2 polls: HTTP/1.1 200 OK");
}

// Without max_attempts set, the limit is forty: 40 poll lines, the give-up line, and exactly 40
// connections, with no navigation.
TEST_F(WatcherTest, FortiethUnreadyAnswerEndsWithoutAFortyFirstAttempt) {
  ScriptedPeer peer(answer_always("http/1.1 200 OK\r\n\r\n"));
  watch(settings_for(peer.port()));

  std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 41u);
  for (int attempt = 1; attempt <= 40; ++attempt) {
    EXPECT_EQ(lines[attempt - 1],
              "HTTP test after " + std::to_string(attempt) + " polls: http/1.1 200 OK");
  }
  EXPECT_EQ(lines[40], "port never became ready");
  EXPECT_EQ(peer.connections(), 40);
  EXPECT_TRUE(navigations_.empty());
}

TEST_F(WatcherTest, NoListenerLogsOnlyTheGiveUpLine) {
  uint16_t closed_port;
  {
    // The peer is destroyed at the end of this block, so its listener is closed and every
    // connection to the port is refused.
    ScriptedPeer gone(answer_always(""));
    closed_port = gone.port();
  }
  watch(settings_for(closed_port));

  // Refused connections log no poll lines, only the final give-up line.
  EXPECT_EQ(log_lines(), std::vector<std::string>{"port never became ready"});
  EXPECT_TRUE(navigations_.empty());
}

TEST_F(WatcherTest, AttemptCountIsTheLimit) {
  ScriptedPeer peer(answer_always(""));
  WatcherSettings settings = settings_for(peer.port());
  // With max_attempts 3 and empty answers, the result is three "(no response)" lines, then the
  // give-up line after exactly three connections.
  settings.max_attempts = 3;
  watch(settings);

  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{
                "HTTP test after 1 polls: (no response)", "HTTP test after 2 polls: (no response)",
                "HTTP test after 3 polls: (no response)", "port never became ready"}));
  EXPECT_EQ(peer.connections(), 3);
}

TEST_F(WatcherTest, ServerGoneBeforeSecondConnectionStillNavigates) {
  ScriptedPeer peer([](int fd, int, ScriptedPeer& peer) {
    peer.record_request(fd);
    // The first poll still gets its ready answer, but the later check finds the port closed and
    // logs false; navigation happens anyway.
    peer.stop_listening();  // before the answer: the second connection is refused
    ScriptedPeer::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n");
    return true;
  });
  watch(settings_for(peer.port()));

  EXPECT_EQ(log_lines(), (std::vector<std::string>{"HTTP test after 1 polls: HTTP/1.1 200 OK",
                                                   "server still up after 1s wait: false",
                                                   "navigate() result: true"}));
  EXPECT_EQ(navigations_, std::vector<std::string>{target_href()});
}

// The result returned by navigate() is logged as it is, and nothing else changes.
TEST_F(WatcherTest, RefusedNavigationIsLoggedAsFalse) {
  ScriptedPeer peer(answer_always("HTTP/1.1 200 OK\r\n\r\n"));
  watch(settings_for(peer.port()), /*accept_navigation=*/false);

  std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "navigate() result: false");
}

// `foreign` is the listener check's result, a pid list and a hidden count; `holders` is how the
// log names them. A hidden count of 2 still reads "a hidden process".
struct ForeignCase {
  const char* name;
  os::ForeignListeners foreign;
  std::string holders;
};

class ForeignListenerTest : public WatcherTest,
                            public ::testing::WithParamInterface<ForeignCase> {};

// A foreign holder replaces the navigate line with a "not navigating" line that names the holders,
// and the navigation goes to about:blank instead of the port.
TEST_P(ForeignListenerTest, AnotherListenerOnThePortStopsTheNavigation) {
  ScriptedPeer peer(answer_always("HTTP/1.1 200 OK\r\n\r\n"));
  foreign_ = GetParam().foreign;
  watch(settings_for(peer.port()));

  const std::string port = std::to_string(peer.port());
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{
                "HTTP test after 1 polls: HTTP/1.1 200 OK", "server still up after 1s wait: true",
                "not navigating: port " + port +
                    " is held by a process other than the server: " + GetParam().holders}));
  // Away from the start page, whose own timer would go to the port.
  EXPECT_EQ(navigations_, std::vector<std::string>{"about:blank"});
  EXPECT_EQ(listener_checks_, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, ForeignListenerTest,
    ::testing::Values(ForeignCase{"OneProcess", {{4242}, 0}, "pid 4242"},
                      ForeignCase{"TwoProcesses", {{4242, 77}, 0}, "pid 4242, pid 77"},
                      ForeignCase{"HiddenHolder", {{}, 1}, "a hidden process"},
                      ForeignCase{"SeenAndHidden", {{4242}, 2}, "pid 4242, a hidden process"}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

// The port never becomes ready, so the listener check is never called, even though foreign_ holds
// a pid.
TEST_F(WatcherTest, ListenersAreCheckedOnlyOnceReady) {
  ScriptedPeer peer(answer_always("http/1.1 200 OK\r\n\r\n"));
  WatcherSettings settings = settings_for(peer.port());
  settings.max_attempts = 2;
  foreign_ = {{4242}, 0};
  watch(settings);
  EXPECT_EQ(listener_checks_, 0);
  EXPECT_EQ(log_lines().back(), "port never became ready");
}

// A missing log file is not recreated, and the readiness polling and navigation still happen.
TEST_F(WatcherTest, DeletedLogFileDropsTheLines) {
  ScriptedPeer peer(answer_always("HTTP/1.1 200 OK\r\n\r\n"));
  std::filesystem::remove(log_path_);
  watch(settings_for(peer.port()));

  EXPECT_FALSE(std::filesystem::exists(log_path_));
  EXPECT_EQ(navigations_.size(), 1u);
}

}  // namespace
}  // namespace solvaren
