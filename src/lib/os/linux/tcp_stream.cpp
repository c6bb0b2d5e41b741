// TCP connections over IPv4 (connect with a time-out, write, read with a time-out), and the
// reservation of the IPv6 loopback address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os/linux/os_error.h"
#include "lib/os/os.h"

namespace solvaren::os {

void Socket::reset(Native native) {
  // Closes any descriptor held before taking the new one; a negative value, such as a failed
  // socket() result, is stored as well.
  if (native_ >= 0) ::close(native_);
  native_ = native;
}

namespace {

// Waits until a non-blocking connect has finished; the connect's own error, or ETIMEDOUT.
int finish_connect(int fd, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each pass, so an interrupted poll does not extend the
    // deadline; less than 1 ms left counts as none, so a 0 ms timeout fails at once with
    // ETIMEDOUT.
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd entry{fd, POLLOUT, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says that the attempt has ended; SO_ERROR gives the outcome, 0 when
    // connected or a code such as ECONNREFUSED.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

}  // namespace

Result<TcpStream> TcpStream::connect(const std::string& ipv4, uint16_t port,
                                     std::chrono::milliseconds timeout) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Only dotted IPv4 text is accepted; anything else is reported as EINVAL.
  if (::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) {
    return oriel::fail(os_error_from_errno(EINVAL));
  }

  TcpStream stream;
  // Non-blocking so that the connect can be bounded by `timeout`; SOCK_CLOEXEC keeps the socket
  // out of spawned children.
  stream.socket_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int fd = stream.socket_.get();
  if (fd < 0) return oriel::fail(last_os_error());

  // A connect that succeeds at once skips the wait entirely.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return oriel::fail(last_os_error());
    int error = finish_connect(fd, timeout);
    if (error != 0) return oriel::fail(os_error_from_errno(error));
  }
  // Back to blocking mode: reads and writes wait, bounded by the read time-out.
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return stream;
}

Result<void> TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, and the rest goes in later passes; MSG_NOSIGNAL turns
    // a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return oriel::fail(last_os_error());
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return {};
}

Result<void> TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
  timeval value{};
  // Example: 1500 ms gives tv_sec 1 and tv_usec 500000; a zero value sets no limit on the wait.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0) {
    return oriel::fail(last_os_error());
  }
  return {};
}

Result<size_t> TcpStream::read(std::span<char> buffer) {
  for (;;) {
    ssize_t count = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
    // 0 means the peer has closed; when the read time-out expires, recv fails and the failure is
    // returned as an error.
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR) return oriel::fail(last_os_error());
  }
}

Result<AddressReservation> AddressReservation::ipv6_loopback(uint16_t port) {
  AddressReservation reservation;
  // Bound but never listening: the socket only occupies [::1]:<port> so that no other socket can
  // bind there while it stays open.
  reservation.socket_.reset(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = reservation.socket_.get();
  if (fd < 0) return oriel::fail(last_os_error());
  // Neither SO_REUSEADDR nor SO_REUSEPORT: no other socket may share the address.
  int one = 1;
  if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) {
    return oriel::fail(last_os_error());
  }
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  address.sin6_port = htons(port);
  // Fails, with EADDRINUSE for example, when another socket already holds the address.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return oriel::fail(last_os_error());
  }
  return reservation;
}

}  // namespace solvaren::os
