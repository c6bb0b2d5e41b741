// The readiness watcher on Windows Sockets, against a stand-in server on 127.0.0.1:3456
// started as the set-up hook starts it. Needs the port: run under the "port3456" lock.
// Windows Sockets before the rest of the Windows headers.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "lib/os/windows/port_listeners.h"
#include "lib/server_process.h"
#include "lib/wait_for_server.h"
#include "server_start.h"
#include "support.h"

namespace solvaren {
namespace {

using namespace std::chrono_literals;
using testing::ProcessObserver;
using testing::ScopedVariable;
using testing::ScratchDir;
using testing::StandinRecords;

std::vector<std::string> watcher_lines(const std::filesystem::path& log_path) {
  std::vector<std::string> lines;
  for (auto& line : testing::lines_of(testing::read_file(log_path))) {
    if (!line.starts_with("stand-in node: ")) lines.push_back(std::move(line));
  }
  return lines;
}

TEST(Watcher, FindsTheServingNodeNavigatesAndTheServerStopsWithExitCodeOne) {
  // Set up first so SOLVAREN_STANDIN_RECORDS is already in this process's environment when the
  // server starts.
  StandinRecords records;
  ScratchDir scratch;
  const auto server_dir = scratch.path() / "nextjs-server";
  std::filesystem::create_directories(server_dir);
  const auto log_path = scratch.path() / "solvaren.log";
  ASSERT_TRUE(LogFile::create(log_path).has_value());
  ScopedVariable serve(L"SOLVAREN_STANDIN_SERVE", L"1");

  auto server = os::start(testing::server_start("node", server_dir, log_path));
  ASSERT_TRUE(server.has_value()) << server.error().description;
  const uint32_t server_pid = server->id();
  // Opened while the server still runs and before state takes ownership, so the exit code can
  // still be read after stop_server.
  ProcessObserver observer(server_pid);
  ServerProcess state;
  ASSERT_TRUE(state.store(std::move(*server)));

  std::vector<std::string> navigations;
  os::ForeignListeners foreign{{0}, 0};
  watch_server(
      WatcherSettings{},
      [&](const oriel::Url& url) {
        navigations.push_back(url.href());
        return true;
      },
      [&] { return foreign = os::foreign_listeners(3456, server_pid); }, log_path);
  // The stand-in is the only listener: the table lists it (Wine names no owner).
  EXPECT_TRUE(foreign.empty()) << foreign_listeners_line(3456, foreign);
  const std::vector<uint32_t> listening = os::listening_pids(3456);
  ASSERT_EQ(listening.size(), 1u);
  EXPECT_TRUE(listening[0] == server_pid || listening[0] == os::kUnnamedOwner) << listening[0];
  EXPECT_EQ(navigations, std::vector<std::string>{"http://localhost:3456/"});

  const auto lines = watcher_lines(log_path);
  // Three watcher lines in order: the HTTP poll that succeeded, the one-second check that the
  // server is still up, then the navigation's result.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("HTTP test after ")) << lines[0];
  // The stand-in's own status line: no other server had the port.
  EXPECT_TRUE(lines[0].ends_with(" polls: HTTP/1.1 200 Stand-in OK")) << lines[0];
  EXPECT_EQ(lines[1], "server still up after 1s wait: true");
  EXPECT_EQ(lines[2], "navigate() result: true");

  stop_server(state);
  // The exit code comes through the observer's own handle, since state now owns the server.
  EXPECT_EQ(observer.wait_exit_code(60s), 1u);
  const auto started = records.wait_for(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].argv.size(), 2u);
}

// A listener on a free port that accepts and then either closes at once or stays silent.
class QuietListener {
 public:
  // Binding to port 0 on loopback lets the system choose a free port, which is read back through
  // getsockname.
  explicit QuietListener(bool close_at_once) {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(socket_, 8);
    // The acceptor wakes every 20 ms, so it sees stop_ soon after the destructor sets it. It
    // either closes each connection at once or keeps it open without ever writing.
    acceptor_ = std::thread([this, close_at_once] {
      while (!stop_) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval tick{0, 20000};
        // Winsock ignores select's first argument; a timeout or an error both loop back to check
        // stop_.
        if (select(0, &readable, nullptr, nullptr, &tick) != 1) continue;
        SOCKET client = accept(socket_, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        if (close_at_once) {
          closesocket(client);
        } else {
          // accepted_ is touched only by this thread until the destructor joins it, so it needs no
          // lock.
          accepted_.push_back(client);
        }
      }
    });
  }
  ~QuietListener() {
    stop_ = true;
    // Joining before closing the listening socket keeps select and accept off a closed socket.
    acceptor_.join();
    closesocket(socket_);
    for (SOCKET client : accepted_) closesocket(client);
    // Balances the constructor's WSAStartup; Winsock counts these calls, so listeners may overlap.
    WSACleanup();
  }
  uint16_t port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::vector<SOCKET> accepted_;
  std::atomic<bool> stop_ = false;
  std::thread acceptor_;
};

TEST(Watcher, AnswerlessConnectionsAreLoggedAndTheWatcherGivesUp) {
  ScratchDir scratch;
  const auto log_path = scratch.path() / "solvaren.log";
  ASSERT_TRUE(LogFile::create(log_path).has_value());
  QuietListener closing(true);
  WatcherSettings settings;
  settings.port = closing.port();
  // With two attempts and a 1 ms pause, each connection closed unanswered yields one "(no
  // response)" line per attempt, then the give-up line.
  settings.max_attempts = 2;
  settings.pause = 1ms;
  bool navigated = false;
  watch_server(
      settings, [&](const oriel::Url&) { return navigated = true; },
      [] { return os::ForeignListeners{}; }, log_path);
  EXPECT_FALSE(navigated);
  EXPECT_EQ(watcher_lines(log_path),
            (std::vector<std::string>{"HTTP test after 1 polls: (no response)",
                                      "HTTP test after 2 polls: (no response)",
                                      "port never became ready"}));
}

TEST(TcpStream, ReadTimesOutOnASilentPeerAndRefusedConnectsFail) {
  QuietListener silent(false);
  auto stream = os::TcpStream::connect("127.0.0.1", silent.port(), 500ms);
  ASSERT_TRUE(stream.has_value()) << stream.error().description;
  EXPECT_TRUE(stream->write_all("GET / HTTP/1.0\r\n\r\n").has_value());
  // The peer never writes, so the read waits out the 100 ms and fails with the timeout's OS error.
  EXPECT_TRUE(stream->set_read_timeout(100ms).has_value());
  char buffer[16];
  auto got = stream->read(buffer);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().description.ends_with(" (os error 10060)")) << got.error().description;

  uint16_t closed_port = 0;
  {
    QuietListener gone(true);
    closed_port = gone.port();
  }
  auto refused = os::TcpStream::connect("127.0.0.1", closed_port, 500ms);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().description.ends_with(" (os error 10061)"))
      << refused.error().description;
}

// Binds a fresh IPv6 socket to `address`:`port`; the bind's outcome (0 on success).
int bind_ipv6(const char* address, uint16_t port, SOCKET& socket_out) {
  // socket_out is set even when the bind fails, so the caller closes it either way.
  socket_out = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in6 at{};
  at.sin6_family = AF_INET6;
  at.sin6_port = htons(port);
  inet_pton(AF_INET6, address, &at.sin6_addr);
  return bind(socket_out, reinterpret_cast<const sockaddr*>(&at), sizeof(at));
}

// Windows also refuses a wildcard bind beside an exclusive one; Wine does not, so only the
// address itself is tried here.
TEST(AddressReservation, NoOneElseCanBindIpv6Loopback) {
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET probe = INVALID_SOCKET;
  // Port 0 makes the system pick a free IPv6 loopback port, which is read back and then released
  // for the reservation.
  ASSERT_EQ(bind_ipv6("::1", 0, probe), 0);
  sockaddr_in6 bound{};
  int length = sizeof(bound);
  getsockname(probe, reinterpret_cast<sockaddr*>(&bound), &length);
  const uint16_t port = ntohs(bound.sin6_port);
  closesocket(probe);

  auto reserved = os::AddressReservation::ipv6_loopback(port);
  ASSERT_TRUE(reserved.has_value()) << reserved.error().description;
  SOCKET other = INVALID_SOCKET;
  // While reserved lives, another bind to ::1 on the same port must fail.
  EXPECT_NE(bind_ipv6("::1", port, other), 0);
  closesocket(other);
  WSACleanup();
}

}  // namespace
}  // namespace solvaren
