// TCP connections on Windows Sockets, for the readiness probe, and the reservation of the
// IPv6 loopback address.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>

#include "lib/os/os.h"
#include "lib/os/windows/system_error.h"

namespace solvaren::os {
namespace {

// Windows Sockets is started once per process, on first use, and stays up.
bool winsock_ready() {
  // A function-local static is built once, on the first call, even when several threads race to
  // it. A failed start-up is never retried, so every later caller sees the same failure.
  struct Session {
    Session() {
      WSADATA data{};
      ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Session() {
      if (ready) WSACleanup();
    }
    bool ready = false;
  };
  static const Session session;
  return session.ready;
}

OsError socket_error() {
  return windows::system_error(static_cast<uint32_t>(WSAGetLastError()));
}

// FIONBIO takes a nonzero value for non-blocking, hence the inverted flag.
bool set_blocking(SOCKET socket, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(socket, FIONBIO, &non_blocking) == 0;
}

// Waits for a non-blocking connect to finish; 0 on success, else the error code.
int finish_connect(SOCKET socket, std::chrono::milliseconds timeout) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  // The timeout is split into seconds and microseconds; 1500 ms gives 1500000 µs, which becomes
  // {1, 500000}.
  timeval limit{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
  // Winsock ignores the first argument. A failed non-blocking connect shows up in the except set
  // and not only in the write set.
  const int ready = select(0, nullptr, &writable, &failed, &limit);
  if (ready == SOCKET_ERROR) return WSAGetLastError();
  if (ready == 0) return WSAETIMEDOUT;
  int error = 0;
  int length = sizeof(error);
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return WSAGetLastError();
  }
  // SO_ERROR can read zero even though the except set fired, so this case is reported as refused
  // rather than counted as a success.
  if (error == 0 && FD_ISSET(socket, &failed)) return WSAECONNREFUSED;
  return error;
}

}  // namespace

void Socket::reset(Native native) {
  // Closes any socket already held before taking the new one, so `Socket` owns at most one handle.
  if (native_ != kNone) closesocket(static_cast<SOCKET>(native_));
  native_ = native;
}

Result<TcpStream> TcpStream::connect(const std::string& ipv4, uint16_t port,
                                     std::chrono::milliseconds timeout) {
  if (!winsock_ready()) return oriel::fail(socket_error());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) {
    return oriel::fail(windows::system_error(WSAEINVAL));
  }

  TcpStream stream;
  const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return oriel::fail(socket_error());
  // The socket is handed to `stream` at once, so every early return below closes it through
  // `Socket`.
  stream.socket_.reset(socket);
  // The socket is non-blocking only during the connect, so that the timeout can apply. It is
  // switched back to blocking before returning, so `write_all` and `read` block.
  if (!set_blocking(socket, false)) return oriel::fail(socket_error());
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    const int error = WSAGetLastError();
    // WSAEWOULDBLOCK is the normal "in progress" answer of a non-blocking connect; any other error
    // fails at once.
    if (error != WSAEWOULDBLOCK) return oriel::fail(windows::system_error(error));
    if (const int outcome = finish_connect(socket, timeout); outcome != 0) {
      return oriel::fail(windows::system_error(outcome));
    }
  }
  if (!set_blocking(socket, true)) return oriel::fail(socket_error());
  return stream;
}

Result<void> TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // `send` takes an int length, so larger views go out in INT_MAX chunks. A partial send removes
    // only the bytes that were actually sent.
    const int chunk = bytes.size() > INT_MAX ? INT_MAX : static_cast<int>(bytes.size());
    const int sent = send(static_cast<SOCKET>(socket_.get()), bytes.data(), chunk, 0);
    if (sent == SOCKET_ERROR) return oriel::fail(socket_error());
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return {};
}

Result<void> TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
  // SO_RCVTIMEO takes milliseconds as a DWORD; once it expires, `recv` fails and `read` returns
  // the socket error.
  const DWORD millis = static_cast<DWORD>(timeout.count());
  if (setsockopt(static_cast<SOCKET>(socket_.get()), SOL_SOCKET, SO_RCVTIMEO,
                 reinterpret_cast<const char*>(&millis), sizeof(millis)) != 0) {
    return oriel::fail(socket_error());
  }
  return {};
}

Result<size_t> TcpStream::read(std::span<char> buffer) {
  const int size = buffer.size() > INT_MAX ? INT_MAX : static_cast<int>(buffer.size());
  const int got = recv(static_cast<SOCKET>(socket_.get()), buffer.data(), size, 0);
  if (got == SOCKET_ERROR) return oriel::fail(socket_error());
  // Zero means the peer closed the connection.
  return static_cast<size_t>(got);
}

Result<AddressReservation> AddressReservation::ipv6_loopback(uint16_t port) {
  if (!winsock_ready()) return oriel::fail(socket_error());
  AddressReservation reservation;
  const SOCKET socket = WSASocketW(AF_INET6, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return oriel::fail(socket_error());
  reservation.socket_.reset(socket);
  // Exclusive: no other socket may bind the address, nor the wildcard address on the port.
  const DWORD on = 1;
  // Both options are set before `bind`. Without IPV6_V6ONLY the socket could be dual-stack. The
  // bind alone holds the address for as long as the reservation lives, with no listen.
  if (setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof(on)) != 0 ||
      setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on),
                 sizeof(on)) != 0) {
    return oriel::fail(socket_error());
  }
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  address.sin6_port = htons(port);
  if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return oriel::fail(socket_error());
  }
  return reservation;
}

}  // namespace solvaren::os
