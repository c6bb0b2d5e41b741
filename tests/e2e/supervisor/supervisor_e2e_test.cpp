// The local server supervisor in the real program, under Xvfb, with a real Node.js server
// (the fixture in ./fixture). Every test runs the program from its own copy of the program's
// folder with its own TMPDIR; the tests share port 3456 and run one at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "files.h"
#include "forked_child.h"
#include "program_run.h"
#include "report_collector.h"

namespace solvaren::e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using test::eventually;
using test::process_state;
using test::ProgramRun;
using test::read_file;
using test::ReportCollector;

Json read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  return Json::parse(in, nullptr, /*allow_exceptions=*/false);
}

std::vector<Json> read_json_lines(const std::filesystem::path& path) {
  std::vector<Json> entries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) entries.push_back(Json::parse(line, nullptr, false));
  return entries;
}

std::string quoted(const std::filesystem::path& path) {
  // The test folders hold only plain ASCII without quotes or backslashes.
  return "\"" + path.string() + "\"";
}

size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  return lines.size();
}

size_t index_with_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(prefix)) return i;
  }
  return lines.size();
}

// The log without its kill lines: a leftover owner of the port (from a run that crashed, or a
// run outside this test) adds them before the server's start; a test of their own checks them.
std::vector<std::string> lines_without_kills(const ProgramRun& run) {
  std::vector<std::string> lines = run.log_lines();
  std::erase_if(lines,
                [](const std::string& line) { return line.starts_with("killed leftover pid "); });
  return lines;
}

// A forked child of the test that listens on 127.0.0.1:<port> until it is killed.
class LoopbackListener {
 public:
  explicit LoopbackListener(uint16_t port) {
    std::optional<test::SocketAddress> address = test::socket_address("127.0.0.1", port);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, address->get(), address->length) == 0 && ::listen(fd, 8) == 0) {
      child_.emplace();
    }
    ::close(fd);
  }
  bool listening() const { return child_.has_value(); }
  pid_t pid() const { return child_ ? child_->pid() : -1; }
  bool alive() { return child_ && child_->alive(); }
  // Waits for the child's end: the signal that ended it.
  int end_signal() { return child_ ? child_->wait_status() : -1; }

 private:
  std::optional<test::ForkedChild> child_;
};

// A forked child of the test connected to port 3456 at `host` until it is killed. A listener
// on a wildcard host is reached at 127.0.0.2, so that the connection it accepts does not
// itself stand on a loopback address that the port check looks for.
class PortClient {
 public:
  explicit PortClient(std::string host) {
    if (host == "0.0.0.0" || host == "::") host = "127.0.0.2";
    std::optional<test::SocketAddress> address = test::socket_address(host, 3456);
    if (address) {
      int fd = ::socket(address->family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
      connected_ = ::connect(fd, address->get(), address->length) == 0;
      child_.emplace();
      ::close(fd);
    }
  }
  bool connected() const { return connected_; }
  pid_t pid() const { return child_ ? child_->pid() : -1; }
  bool alive() { return child_ && child_->alive(); }

 private:
  bool connected_ = false;
  std::optional<test::ForkedChild> child_;
};

// A Node.js server of the test's own on port 3456 at `host`, recording what it is asked in
// <out>/squatter.log.
class Squatter {
 public:
  Squatter(const std::filesystem::path& out, const std::string& host)
      : out_(out), process_(test::ChildProcess::start(options(out, host))) {
    listening_ = process_ && eventually([&] { return !read_file(out / "squatter.json").empty(); },
                                        std::chrono::seconds(10));
  }
  bool listening() const { return listening_; }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    return process_ ? process_->wait_for_exit(limit) : std::nullopt;
  }
  static test::ChildProcess::Options options(const std::filesystem::path& out,
                                             const std::string& host) {
    test::ChildProcess::Options options;
    options.program = SOLVAREN_NODE;
    options.arguments = {SOLVAREN_E2E_SQUATTER, host};
    options.environment["SOLVAREN_E2E_OUT"] = out.string();
    options.stderr_file = out / "squatter.stderr";
    return options;
  }

  // The requests that the browser view sent it (the watcher's probes are HTTP/1.0).
  std::vector<Json> browser_requests() const {
    std::vector<Json> requests = read_json_lines(out_ / "squatter.log");
    std::erase_if(requests, [](const Json& request) { return request["httpVersion"] == "1.0"; });
    return requests;
  }

 private:
  std::filesystem::path out_;
  std::optional<test::ChildProcess> process_;
  bool listening_ = false;
};

// Whether the browser view asked the run's own server for its page.
bool browser_reached_the_server(const ProgramRun& run) {
  for (const Json& request : read_json_lines(run.out_dir() / "requests.log")) {
    if (request["host"] == "localhost:3456" && request["url"] == "/" &&
        request["httpVersion"] == "1.1") {
      return true;
    }
  }
  return false;
}

// The built program with this suite's fixture server.
ProgramRun::Options standard_options() {
  ProgramRun::Options options;
  options.program = SOLVAREN_PROGRAM;
  options.server_script = FIXTURE_SERVER;
  return options;
}

class SupervisorE2eTest : public ::testing::Test {
 protected:
  ProgramRun::Options options_ = standard_options();
  test::TempDir root_;
};

TEST_F(SupervisorE2eTest, NormalStartLogsInOrderAndShowsTheServer) {
  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("navigate() result: true")) << run.stderr_text();

  // The fixture's record of how it was started.
  Json started = read_json(run.out_dir() / "started.json");
  ASSERT_TRUE(started.is_object());
  std::filesystem::path server_dir = run.app_dir() / "nextjs-server";
  EXPECT_EQ(started["argv"], Json::array({(server_dir / "server.js").string()}));
  EXPECT_EQ(started["cwd"], server_dir.string());
  EXPECT_EQ(started["env"]["PORT"], "3456");
  EXPECT_EQ(started["env"]["HOSTNAME"], "127.0.0.1");
  EXPECT_EQ(started["env"]["NEXTAUTH_URL"], "http://localhost:3456");
  pid_t server_pid = started["pid"].get<pid_t>();
  // The server's output goes into the log: only its owner may read it.
  EXPECT_EQ(std::filesystem::status(run.log_path()).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms(0600));

  std::vector<std::string> lines = lines_without_kills(run);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "resource_dir = " + quoted(run.app_dir()));
  EXPECT_EQ(lines[1], "server_dir exists = true");
  EXPECT_EQ(lines[2], "server.js exists = true");
  EXPECT_EQ(lines[3], "bundled node not found, using system node");
  EXPECT_EQ(lines[4], "node spawned OK, pid = " + std::to_string(server_pid));
  size_t server_line = index_of(lines, "fixture server listening");
  size_t probe_line = index_with_prefix(lines, "HTTP test after ");
  size_t still_up = index_of(lines, "server still up after 1s wait: true");
  size_t navigated = index_of(lines, "navigate() result: true");
  EXPECT_LT(4u, server_line);
  EXPECT_LT(server_line, lines.size());
  EXPECT_LT(probe_line, still_up);
  EXPECT_EQ(lines[still_up - 1].substr(lines[still_up - 1].find(" polls: ")),
            " polls: HTTP/1.1 200 OK");
  EXPECT_EQ(still_up + 1, navigated);

  // The browser view asks the server for the page (the watcher's probe is HTTP/1.0 to
  // 127.0.0.1:3456; the browser's request names localhost:3456).
  EXPECT_TRUE(eventually([&] {
    for (const Json& request : read_json_lines(run.out_dir() / "requests.log")) {
      if (request["host"] == "localhost:3456" && request["url"] == "/" &&
          request["httpVersion"] == "1.1") {
        return true;
      }
    }
    return false;
  }));
  std::vector<Json> requests = read_json_lines(run.out_dir() / "requests.log");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0]["httpVersion"], "1.0");
  EXPECT_EQ(requests[0]["host"], "127.0.0.1:3456");

  // Closing the window ends the program and terminates the server.
  EXPECT_NE(process_state(server_pid), 0);
  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(eventually([&] { return process_state(server_pid) == 0; }))
      << "server left in state " << process_state(server_pid);
}

TEST_F(SupervisorE2eTest, LeftoverOwnerOfThePortIsKilledOtherPortsAreNot) {
  LoopbackListener leftover(3456);
  ASSERT_TRUE(leftover.listening()) << "127.0.0.1:3456 is in use outside the test";
  LoopbackListener neighbour(34567);

  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("node spawned OK, pid = ", true)) << run.stderr_text();
  EXPECT_EQ(leftover.end_signal(), SIGKILL);

  std::vector<std::string> lines = run.log_lines();
  std::string kill_line = "killed leftover pid " + std::to_string(leftover.pid());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kill_line), 1);
  EXPECT_EQ(lines[3], "bundled node not found, using system node");
  EXPECT_GE(index_of(lines, kill_line), 4u);
  EXPECT_LT(index_of(lines, kill_line), index_with_prefix(lines, "node spawned OK, pid = "));
  if (neighbour.listening()) {
    EXPECT_TRUE(neighbour.alive());
    EXPECT_EQ(index_of(lines, "killed leftover pid " + std::to_string(neighbour.pid())),
              lines.size());
  }

  // With the port freed, the new server comes up.
  EXPECT_TRUE(run.wait_for_log_line("navigate() result: true"));
}

class SquatterE2eTest : public SupervisorE2eTest,
                        public ::testing::WithParamInterface<const char*> {};

// A stranger listening where the window's requests to localhost:3456 would reach it, or where
// it keeps the server from binding 127.0.0.1:3456, is killed before the server starts; its
// client and a listener on another port are left alone; the window shows the real server.
TEST_P(SquatterE2eTest, SquatterIsKilledAndTheWindowShowsTheRealServer) {
  LoopbackListener neighbour(34567);
  ProgramRun run(root_.path(), options_);
  Squatter squatter(run.out_dir(), GetParam());
  ASSERT_TRUE(squatter.listening()) << read_file(run.out_dir() / "squatter.stderr");
  PortClient client(GetParam());
  EXPECT_TRUE(client.connected());

  run.start();
  ASSERT_TRUE(run.wait_for_log_line("node spawned OK, pid = ", true)) << run.stderr_text();
  EXPECT_EQ(squatter.wait_exit(10s), 128 + SIGKILL);
  std::vector<std::string> lines = run.log_lines();
  const std::string kill_line = "killed leftover pid " + std::to_string(squatter.pid());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kill_line), 1);
  EXPECT_LT(index_of(lines, kill_line), index_with_prefix(lines, "node spawned OK, pid = "));
  EXPECT_EQ(index_of(lines, "killed leftover pid " + std::to_string(client.pid())), lines.size());
  EXPECT_TRUE(client.alive());
  if (neighbour.listening()) {
    EXPECT_TRUE(neighbour.alive());
    EXPECT_EQ(index_of(lines, "killed leftover pid " + std::to_string(neighbour.pid())),
              lines.size());
  }

  ASSERT_TRUE(run.wait_for_log_line("navigate() result: true")) << run.stderr_text();
  EXPECT_TRUE(eventually([&] { return browser_reached_the_server(run); }));
  EXPECT_TRUE(squatter.browser_requests().empty());
  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SquatterE2eTest, ::testing::Values("::1", "0.0.0.0", "::"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name == "::1"  ? std::string("Ipv6Loopback")
                                  : name == "::" ? std::string("Ipv6Any")
                                                 : std::string("Ipv4Any");
                         });

// Binds a fresh IPv6 socket to `address`:3456; whether that worked.
bool can_bind_ipv6(const char* address) {
  std::optional<test::SocketAddress> at = test::socket_address(address, 3456);
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bool bound = ::bind(fd, at->get(), at->length) == 0;
  ::close(fd);
  return bound;
}

// A stranger that takes 127.0.0.1:3456 after the port check, before the server (which here
// never listens): the watcher sees that the answering listener is not the server's and keeps
// the window away from it, also past the start page's own 8 s timer. Meanwhile nobody can
// listen at [::1]:3456 or [::]:3456.
TEST_F(SupervisorE2eTest, StrangerAfterThePortCheckNeverServesTheWindow) {
  options_.env["SOLVAREN_E2E_MODE"] = "silent";
  ProgramRun run(root_.path(), options_);
  run.start();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.wait_for_log_line("node spawned OK, pid = ", true)) << run.stderr_text();
  EXPECT_FALSE(can_bind_ipv6("::1"));
  EXPECT_FALSE(can_bind_ipv6("::"));
  Squatter squatter(run.out_dir(), "127.0.0.1");
  ASSERT_TRUE(squatter.listening()) << read_file(run.out_dir() / "squatter.stderr");

  const std::string refused =
      "not navigating: port 3456 is held by a process other than the "
      "server: pid " +
      std::to_string(squatter.pid());
  ASSERT_TRUE(run.wait_for_log_line(refused)) << read_file(run.log_path());
  std::vector<std::string> lines = run.log_lines();
  EXPECT_EQ(index_with_prefix(lines, "navigate() result: "), lines.size());
  std::this_thread::sleep_until(started + 11s);
  EXPECT_TRUE(squatter.browser_requests().empty()) << read_file(run.out_dir() / "squatter.log");
  EXPECT_TRUE(run.running());
  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST_F(SupervisorE2eTest, PageCallsKillServerTwiceAndTheProgramRunsOn) {
  ReportCollector collector;
  options_.env["SOLVAREN_E2E_MODE"] = "kill";
  options_.env["SOLVAREN_E2E_REPORT_PORT"] = std::to_string(collector.port());
  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("navigate() result: true")) << run.stderr_text();
  pid_t server_pid = read_json(run.out_dir() / "started.json")["pid"].get<pid_t>();

  ASSERT_TRUE(eventually([&] { return !collector.bodies().empty(); }))
      << "the served page did not report";
  Json answers = Json::parse(collector.bodies()[0], nullptr, false);
  EXPECT_EQ(answers, Json::parse(R"([{"ok":true,"value":null},{"ok":true,"value":null}])"));

  // Terminated and collected: no zombie stays while the program runs on.
  EXPECT_TRUE(eventually([&] { return process_state(server_pid) == 0; }))
      << "server left in state " << process_state(server_pid);
  EXPECT_TRUE(run.running());
  ::usleep(500'000);
  EXPECT_TRUE(run.running());

  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST_F(SupervisorE2eTest, KillServerFromAnOriginWithoutGrantIsRefused) {
  ReportCollector collector;
  options_.env["SOLVAREN_E2E_MODE"] = "foreign";
  options_.env["SOLVAREN_E2E_REPORT_PORT"] = std::to_string(collector.port());
  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("navigate() result: true")) << run.stderr_text();
  pid_t server_pid = read_json(run.out_dir() / "started.json")["pid"].get<pid_t>();

  ASSERT_TRUE(eventually([&] { return !collector.bodies().empty(); }))
      << "the page at http://127.0.0.1:3456/ did not report";
  Json refused = {{"ok", false}, {"value", "Command kill_server not allowed by ACL"}};
  EXPECT_EQ(Json::parse(collector.bodies()[0], nullptr, false), Json::array({refused, refused}));
  char state = process_state(server_pid);
  EXPECT_TRUE(state != 0 && state != 'Z') << "the server must still run";

  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(eventually([&] { return process_state(server_pid) == 0; }));
}

TEST_F(SupervisorE2eTest, ResourceDirIsLoggedInQuotedForm) {
  options_.app_folder = "Solv\u00e4ren\t\"app\"";
  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("server_dir exists = true")) << run.stderr_text();
  EXPECT_EQ(run.log_lines()[0],
            "resource_dir = \"" + root_.path().string() + "/Solv\u00e4ren\\t\\\"app\\\"\"");
  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST_F(SupervisorE2eTest, MissingServerFolderIsLoggedAndTheProgramRunsOn) {
  options_.server_script.reset();
  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("node spawn FAILED: ", true)) << run.stderr_text();

  std::vector<std::string> lines = lines_without_kills(run);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "server_dir exists = false");
  EXPECT_EQ(lines[2], "server.js exists = false");
  EXPECT_EQ(lines[4], "node spawn FAILED: No such file or directory (os error 2)");
  ::usleep(500'000);
  EXPECT_TRUE(run.running());
}

TEST_F(SupervisorE2eTest, NoNodeOnTheSearchPathIsProgramNotFound) {
  std::filesystem::create_directories(root_.path() / "empty-bin");
  options_.env["PATH"] = (root_.path() / "empty-bin").string();
  ProgramRun run(root_.path(), options_);
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("node spawn FAILED: ", true)) << run.stderr_text();

  std::vector<std::string> lines = lines_without_kills(run);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "bundled node not found, using system node");
  EXPECT_EQ(lines[4], "node spawn FAILED: program not found");
  ::usleep(500'000);
  EXPECT_TRUE(run.running());
}

// A `node` program in the program's folder runs the server, also when the search path has
// none. Here it is a script that notes its process id and becomes the real Node.js.
TEST_F(SupervisorE2eTest, BundledNodeInTheProgramsFolderRunsTheServer) {
  std::filesystem::create_directories(root_.path() / "empty-bin");
  options_.env["PATH"] = (root_.path() / "empty-bin").string();
  ProgramRun run(root_.path(), options_);
  const std::filesystem::path bundled = run.app_dir() / "node";
  std::ofstream(bundled) << "#!/bin/sh\n"
                         << "echo $$ > \"$SOLVAREN_E2E_OUT/bundled-node.pid\"\n"
                         << "exec " << SOLVAREN_NODE << " \"$@\"\n";
  std::filesystem::permissions(bundled, std::filesystem::perms(0755));
  run.start();
  ASSERT_TRUE(run.wait_for_log_line("navigate() result: true")) << read_file(run.log_path());

  std::vector<std::string> lines = lines_without_kills(run);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "using bundled node at " + quoted(bundled));
  const std::string bundled_pid = read_file(run.out_dir() / "bundled-node.pid");
  ASSERT_FALSE(bundled_pid.empty()) << "the bundled node did not run";
  const pid_t pid = std::stoi(bundled_pid);
  EXPECT_EQ(lines[4], "node spawned OK, pid = " + std::to_string(pid));
  Json started = read_json(run.out_dir() / "started.json");
  EXPECT_EQ(started["pid"], pid);
  EXPECT_EQ(started["argv"],
            Json::array({(run.app_dir() / "nextjs-server" / "server.js").string()}));
  EXPECT_TRUE(eventually([&] { return browser_reached_the_server(run); }));

  ASSERT_TRUE(eventually([&] { return run.close_window(); }));
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(eventually([&] { return process_state(pid) == 0; }));
}

TEST_F(SupervisorE2eTest, LogThatCannotBeCreatedEndsTheStart) {
  options_.env["TMPDIR"] = (root_.path() / "no-such-folder").string();
  ProgramRun run(root_.path(), options_);
  run.start();
  EXPECT_EQ(run.wait_exit(), 101);
  EXPECT_NE(run.stderr_text().find("failed to create log: No such file or directory (os error 2)"),
            std::string::npos)
      << run.stderr_text();
}

// What stands at the log's path instead of a regular file, and the reason the start gives.
struct LogInTheWay {
  const char* name;
  void (*make)(const std::filesystem::path& log, const std::filesystem::path& outside);
  const char* reason;
};

class LogInTheWayTest : public SupervisorE2eTest,
                        public ::testing::WithParamInterface<LogInTheWay> {};

TEST_P(LogInTheWayTest, EndsTheStartAndTouchesNothingOutside) {
  ProgramRun run(root_.path(), options_);
  const std::filesystem::path outside = root_.path() / "precious.txt";
  std::ofstream(outside) << "keep me\n";
  GetParam().make(run.log_path(), outside);
  run.start();
  EXPECT_EQ(run.wait_exit(), 101);
  EXPECT_NE(run.stderr_text().find(std::string("failed to create log: ") + GetParam().reason),
            std::string::npos)
      << run.stderr_text();
  EXPECT_EQ(read_file(outside), "keep me\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LogInTheWayTest,
    ::testing::Values(
        LogInTheWay{"SymbolicLink",
                    [](const std::filesystem::path& log, const std::filesystem::path& outside) {
                      std::filesystem::create_symlink(outside, log);
                    },
                    "Too many levels of symbolic links (os error 40)"},
        LogInTheWay{"Folder",
                    [](const std::filesystem::path& log, const std::filesystem::path&) {
                      std::filesystem::create_directory(log);
                    },
                    "Is a directory (os error 21)"},
        LogInTheWay{"Fifo",
                    [](const std::filesystem::path& log, const std::filesystem::path&) {
                      ::mkfifo(log.c_str(), 0600);
                    },
                    "not a regular file"}),
    [](const ::testing::TestParamInfo<LogInTheWay>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace solvaren::e2e
