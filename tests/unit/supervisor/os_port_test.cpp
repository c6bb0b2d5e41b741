// The Linux port check: which sockets and processes count as owners of the port, that only
// those are killed, and which listeners the watcher counts as foreign.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "forked_child.h"
#include "lib/os/linux/port_owners.h"
#include "lib/os/os.h"
#include "lib/os/port_holders.h"

namespace solvaren {
namespace {

using test::ForkedChild;

constexpr const char* kTcpTitle =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";

std::string tcp_line(const std::string& local, const std::string& remote, const char* state,
                     uint64_t inode) {
  return "   0: " + local + " " + remote + " " + state +
         " 00000000:00000000 00:00000000 00000000  1000        0 " + std::to_string(inode) +
         " 1 0000000000000000 100 0 0 10 0\n";
}

std::set<uint64_t> inodes_of(const std::vector<os::PortSocket>& sockets) {
  std::set<uint64_t> inodes;
  for (const os::PortSocket& socket : sockets) inodes.insert(socket.inode);
  return inodes;
}

TEST(PortOwnersTest, LoopbackAndWildcardLocalAddressesCount) {
  std::string listing = std::string(kTcpTitle) +
                        tcp_line("0100007F:0D80", "00000000:0000", "0A", 11) +  // listening
                        tcp_line("0100007F:0D80", "0100007F:A000", "01", 12) +  // accepted
                        tcp_line("0100007F:A000", "0100007F:0D80", "01", 13) +  // a client
                        tcp_line("0100007F:8707", "00000000:0000", "0A", 14) +  // port 34567
                        tcp_line("00000000:0D80", "00000000:0000", "0A", 15) +  // 0.0.0.0
                        tcp_line("0200007F:0D80", "00000000:0000", "0A", 16) +  // 127.0.0.2
                        tcp_line("0500000A:0D80", "00000000:0000", "0A", 17) +  // 10.0.0.5
                        tcp_line("0100007F:0D80", "0100007F:A001", "06", 0) +   // TIME_WAIT
                        "garbage line\n";
  EXPECT_EQ(os::port_sockets(listing, 3456, false),
            (std::vector<os::PortSocket>{{11, true}, {12, false}, {15, true}}));
  EXPECT_EQ(inodes_of(os::port_sockets(listing, 34567, false)), (std::set<uint64_t>{14}));
}

TEST(PortOwnersTest, Ipv6ListingCountsMappedLoopbackLoopbackAndWildcard) {
  const std::string any = "00000000000000000000000000000000:0000";
  std::string listing =
      std::string(kTcpTitle) +
      tcp_line("0000000000000000FFFF00000100007F:0D80", any, "0A", 21) +  // ::ffff:127.0.0.1
      tcp_line("00000000000000000000000001000000:0D80", any, "0A", 22) +  // ::1
      tcp_line("00000000000000000000000000000000:0D80", any, "0A", 23) +  // ::
      tcp_line("0000000000000000FFFF00000200007F:0D80", any, "0A", 24) +  // ::ffff:127.0.0.2
      tcp_line("B80D0120000000000000000001000000:0D80", any, "0A", 25) +  // 2001:db8::1
      tcp_line("00000000000000000000000002000000:0D80", any, "0A", 26) +  // ::2
      tcp_line("00000000000000000000000001000000:8707", any, "0A", 27) +  // [::1]:34567
      tcp_line("00000000000000000000000001000000:A000",                   // a client
               "00000000000000000000000001000000:0D80", "01", 28);
  EXPECT_EQ(inodes_of(os::port_sockets(listing, 3456, true)), (std::set<uint64_t>{21, 22, 23}));
}

TEST(PortOwnersTest, OwnersAtOrBelowFourAreNeitherKilledNorReported) {
  std::vector<pid_t> asked;
  std::vector<uint32_t> reported;
  os::kill_port_owners(
      {0, 1, 2, 4, 5, 77}, [&asked](pid_t pid) { asked.push_back(pid); },
      [&reported](uint32_t pid) { reported.push_back(pid); });
  EXPECT_EQ(asked, (std::vector<pid_t>{5, 77}));
  EXPECT_EQ(reported, (std::vector<uint32_t>{5, 77}));
}

// A listening socket on `address` (IPv4 or IPv6 text) and `port`, by default an ephemeral one;
// -1 on failure.
int listen_on(const std::string& address, uint16_t port = 0) {
  std::optional<test::SocketAddress> at = test::socket_address(address, port);
  if (!at) return -1;
  int fd = ::socket(at->family(), SOCK_STREAM, 0);
  if (::bind(fd, at->get(), at->length) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint16_t local_port(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
  return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// A port that nothing listens on at `address`: one the system just handed out and took back.
uint16_t unused_port(const std::string& address) {
  int probe = listen_on(address);
  uint16_t port = local_port(probe);
  ::close(probe);
  return port;
}

// A client connected to the listener at `address` (a wildcard address means loopback).
void connect_to(std::string address, uint16_t port) {
  if (address == "0.0.0.0" || address == "::ffff:127.0.0.1") address = "127.0.0.1";
  if (address == "::") address = "::1";
  std::optional<test::SocketAddress> at = test::socket_address(address, port);
  int fd = ::socket(at->family(), SOCK_STREAM, 0);
  ::connect(fd, at->get(), at->length);
}

TEST(FreePortTest, KillsTheListenerOnceButNotItsClient) {
  // The listener (with an accepted connection) lives in one child, a connected client in
  // another; the port is an ephemeral one, chosen by the system.
  int listener = listen_on("127.0.0.1");
  ASSERT_GE(listener, 0);
  uint16_t port = local_port(listener);
  ForkedChild server([] {},
                     [listener] {
                       int accepted = ::accept(listener, nullptr, nullptr);
                       (void)accepted;
                     });
  ::close(listener);
  ForkedChild client([port] { connect_to("127.0.0.1", port); });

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
  uint16_t port = unused_port("127.0.0.1");
  std::vector<uint32_t> killed;
  os::free_port(port, [&killed](uint32_t pid) { killed.push_back(pid); });
  EXPECT_TRUE(killed.empty());
}

class ListenerAddressTest : public ::testing::TestWithParam<const char*> {};

// A listener at each address that takes localhost's requests, or keeps the server from
// binding 127.0.0.1, is killed; its client is not.
TEST_P(ListenerAddressTest, ListenerIsKilledItsClientIsNot) {
  int listener = listen_on(GetParam());
  ASSERT_GE(listener, 0) << GetParam();
  uint16_t port = local_port(listener);
  ForkedChild server([] {});
  ::close(listener);
  ForkedChild client([port] { connect_to(GetParam(), port); });

  std::vector<uint32_t> killed;
  os::free_port(port, [&killed](uint32_t pid) { killed.push_back(pid); });
  EXPECT_EQ(killed, std::vector<uint32_t>{static_cast<uint32_t>(server.pid())});
  EXPECT_EQ(server.wait_status(), SIGKILL);
  EXPECT_EQ(::kill(client.pid(), 0), 0) << "the client must stay alive";
}

INSTANTIATE_TEST_SUITE_P(Addresses, ListenerAddressTest,
                         ::testing::Values("127.0.0.1", "0.0.0.0", "::ffff:127.0.0.1", "::1",
                                           "::"));

TEST(FreePortTest, ListenerOnAnotherLoopbackAddressIsLeftAlone) {
  int listener = listen_on("127.0.0.2");
  ASSERT_GE(listener, 0);
  uint16_t port = local_port(listener);
  ForkedChild other([] {});
  ::close(listener);
  std::vector<uint32_t> killed;
  os::free_port(port, [&killed](uint32_t pid) { killed.push_back(pid); });
  EXPECT_TRUE(killed.empty());
  EXPECT_EQ(::kill(other.pid(), 0), 0);
}

// The watcher's view: listeners held by the server or its descendants are its own, others
// are foreign; clients do not count.
TEST(ForeignListenersTest, OnlyListenersOutsideTheServersTreeAreForeign) {
  int listener = listen_on("::1");
  ASSERT_GE(listener, 0);
  uint16_t port = local_port(listener);
  ForkedChild holder([] {});
  ::close(listener);
  ForkedChild client([port] { connect_to("::1", port); });
  const uint32_t holder_pid = static_cast<uint32_t>(holder.pid());

  EXPECT_TRUE(os::foreign_listeners(port, holder_pid).empty());
  // The test process is the holder's parent: the holder is its descendant.
  EXPECT_TRUE(os::foreign_listeners(port, static_cast<uint32_t>(::getpid())).empty());
  os::ForeignListeners foreign = os::foreign_listeners(port, static_cast<uint32_t>(client.pid()));
  EXPECT_EQ(foreign.pids, std::vector<uint32_t>{holder_pid});
  EXPECT_EQ(foreign.unseen, 0u);
  EXPECT_EQ(os::foreign_listeners(port, std::nullopt).pids, std::vector<uint32_t>{holder_pid});
}

TEST(ForeignListenersTest, NoListenerIsNothingForeign) {
  uint16_t port = unused_port("127.0.0.1");
  EXPECT_TRUE(os::foreign_listeners(port, std::nullopt).empty());
}

TEST(AddressReservationTest, NoOneElseCanListenAtIpv6LoopbackOrWildcard) {
  uint16_t port = unused_port("::1");
  ASSERT_NE(port, 0);

  auto reserved = os::AddressReservation::ipv6_loopback(port);
  ASSERT_TRUE(reserved.has_value()) << reserved.error().description;
  for (const char* address : {"::1", "::"}) {
    test::SocketAddress at = *test::socket_address(address, port);
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    EXPECT_NE(::bind(fd, at.get(), at.length), 0) << address;
    ::close(fd);
  }
  // Not a listener: connections are refused, and 127.0.0.1 stays free for the server.
  test::SocketAddress loopback = *test::socket_address("::1", port);
  int v6 = ::socket(AF_INET6, SOCK_STREAM, 0);
  EXPECT_NE(::connect(v6, loopback.get(), loopback.length), 0);
  EXPECT_EQ(errno, ECONNREFUSED);
  ::close(v6);
  int server = listen_on("127.0.0.1", port);
  EXPECT_GE(server, 0);
  ::close(server);
}

}  // namespace
}  // namespace solvaren
