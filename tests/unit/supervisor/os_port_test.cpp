// The Linux port check: which sockets and processes count as owners of 127.0.0.1:<port>,
// and that only those are killed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "lib/os/linux/port_owners.h"
#include "lib/os/os.h"

namespace solvaren {
namespace {

constexpr const char* kTcpTitle =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";

std::string tcp_line(const std::string& local, const std::string& remote, const char* state,
                     uint64_t inode) {
  return "   0: " + local + " " + remote + " " + state +
         " 00000000:00000000 00:00000000 00000000  1000        0 " + std::to_string(inode) +
         " 1 0000000000000000 100 0 0 10 0\n";
}

TEST(PortOwnersTest, OnlyExactLoopbackLocalAddressCounts) {
  std::string listing = std::string(kTcpTitle) +
                        tcp_line("0100007F:0D80", "00000000:0000", "0A", 11) +  // listening
                        tcp_line("0100007F:0D80", "0100007F:A000", "01", 12) +  // accepted
                        tcp_line("0100007F:A000", "0100007F:0D80", "01", 13) +  // a client
                        tcp_line("0100007F:8707", "00000000:0000", "0A", 14) +  // port 34567
                        tcp_line("00000000:0D80", "00000000:0000", "0A", 15) +  // 0.0.0.0
                        tcp_line("0200007F:0D80", "00000000:0000", "0A", 16) +  // 127.0.0.2
                        tcp_line("0100007F:0D80", "0100007F:A001", "06", 0) +   // TIME_WAIT
                        "garbage line\n";
  EXPECT_EQ(os::loopback_socket_inodes(listing, 3456, false), (std::set<uint64_t>{11, 12}));
  EXPECT_EQ(os::loopback_socket_inodes(listing, 34567, false), (std::set<uint64_t>{14}));
}

TEST(PortOwnersTest, Ipv6ListingCountsTheMappedLoopbackOnly) {
  std::string listing = std::string(kTcpTitle) +
                        tcp_line("0000000000000000FFFF00000100007F:0D80",
                                 "00000000000000000000000000000000:0000", "0A", 21) +
                        tcp_line("00000000000000000000000001000000:0D80",  // ::1
                                 "00000000000000000000000000000000:0000", "0A", 22) +
                        tcp_line("00000000000000000000000000000000:0D80",  // ::
                                 "00000000000000000000000000000000:0000", "0A", 23);
  EXPECT_EQ(os::loopback_socket_inodes(listing, 3456, true), (std::set<uint64_t>{21}));
}

// A forked child that owns a socket; killed with SIGKILL and collected when the test ends.
class ForkedChild {
 public:
  // Runs `before` in the child after fork, tells the parent that it is ready, runs `after`
  // and then waits for a signal.
  template <class Before, class After = void (*)()>
  explicit ForkedChild(
      Before before, After after = [] {}) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      before();
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      after();
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
  }
  ~ForkedChild() {
    if (!collected_) {
      ::kill(pid_, SIGKILL);
      wait_status();
    }
  }
  pid_t pid() const { return pid_; }
  // The child's end: the signal that ended it.
  int wait_status() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    collected_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool collected_ = false;
};

int listen_on_loopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  ::listen(fd, 8);
  return fd;
}

uint16_t local_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

int connect_to_loopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

TEST(FreePortTest, KillsTheListenerOnceButNotItsClient) {
  // The listener (with an accepted connection) lives in one child, a connected client in
  // another; the port is an ephemeral one, chosen by the system.
  int listener = listen_on_loopback(0);
  ASSERT_GE(listener, 0);
  uint16_t port = local_port(listener);
  ForkedChild server([] {},
                     [listener] {
                       int accepted = ::accept(listener, nullptr, nullptr);
                       (void)accepted;
                     });
  ::close(listener);
  ForkedChild client([port] { connect_to_loopback(port); });

  // The listening socket and, once the server has accepted, the accepted connection.
  os::PortOwners owners;
  for (int tries = 0; tries < 1000 && owners.inodes.size() < 2; ++tries) {
    owners = os::find_port_owners(port);
    ::usleep(2000);
  }
  EXPECT_EQ(owners.pids, std::vector<pid_t>{server.pid()});
  EXPECT_EQ(owners.inodes.size(), 2u);

  std::vector<uint32_t> killed;
  os::free_port(port, [&killed](uint32_t pid) { killed.push_back(pid); });
  EXPECT_EQ(killed, std::vector<uint32_t>{static_cast<uint32_t>(server.pid())});
  EXPECT_EQ(server.wait_status(), SIGKILL);
  EXPECT_EQ(::kill(client.pid(), 0), 0) << "the client must stay alive";
}

TEST(FreePortTest, NothingOnThePortKillsNothing) {
  int listener = listen_on_loopback(0);
  uint16_t port = local_port(listener);
  ::close(listener);
  std::vector<uint32_t> killed;
  os::free_port(port, [&killed](uint32_t pid) { killed.push_back(pid); });
  EXPECT_TRUE(killed.empty());
}

TEST(FreePortTest, MappedIpv6ListenerIsFound) {
  int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr), 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::listen(listener, 8);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  uint16_t port = ntohs(address.sin6_port);
  ForkedChild server([] {});
  ::close(listener);

  std::vector<uint32_t> killed;
  os::free_port(port, [&killed](uint32_t pid) { killed.push_back(pid); });
  EXPECT_EQ(killed, std::vector<uint32_t>{static_cast<uint32_t>(server.pid())});
  EXPECT_EQ(server.wait_status(), SIGKILL);
}

}  // namespace
}  // namespace solvaren
