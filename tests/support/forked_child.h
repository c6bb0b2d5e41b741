// Forked children of a test that hold sockets the test opened, and socket addresses from their
// text. Header only: the test that includes it links GoogleTest.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace solvaren::test {

// An IPv4 or IPv6 socket address.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The address `text` (IPv4 or IPv6) at `port`; nothing when the text is no address.
inline std::optional<SocketAddress> socket_address(const std::string& text, uint16_t port) {
  SocketAddress address;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    address.length = sizeof *v4;
  } else if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address.length = sizeof *v6;
  } else {
    return std::nullopt;
  }
  return address;
}

// A forked child that holds the sockets the test opened before the fork; killed with SIGKILL and
// collected when it goes out of scope.
class ForkedChild {
 public:
  // Runs `before` in the child after fork, tells the parent that it is ready, runs `after`
  // and then waits for a signal.
  template <class Before = void (*)(), class After = void (*)()>
  explicit ForkedChild(
      Before before = [] {}, After after = [] {}) {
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
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;
  ~ForkedChild() {
    if (!collected_) {
      ::kill(pid_, SIGKILL);
      wait_status();
    }
  }

  pid_t pid() const { return pid_; }
  // Whether the child is still running (it is collected when it has ended).
  bool alive() {
    if (collected_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == 0) return true;
    collected_ = true;
    return false;
  }
  // Waits for the child's end: the signal that ended it, or -1.
  int wait_status() {
    if (!collected_) ::waitpid(pid_, &status_, 0);
    collected_ = true;
    return WIFSIGNALED(status_) ? WTERMSIG(status_) : -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool collected_ = false;
};

}  // namespace solvaren::test
