// A local TCP peer on an ephemeral loopback port that answers each accepted connection with
// a script, and records what it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace solvaren::testing {

class ScriptedPeer {
 public:
  // The connection's socket and its index (0 for the first); the script reads and writes
  // what it wants. The peer closes the connection afterwards unless the script returns false
  // (then the connection stays open until the peer ends). `stop_listening()` may be called
  // from the script.
  using Script = std::function<bool(int fd, int index, ScriptedPeer& peer)>;

  explicit ScriptedPeer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~ScriptedPeer() {
    stop_listening();
    thread_.join();
    for (int fd : kept_open_) ::close(fd);
  }

  uint16_t port() const { return port_; }

  int connections() const { return connections_.load(); }

  std::vector<std::string> requests() {
    std::lock_guard guard(mutex_);
    return requests_;
  }

  // Ends accepting: later connections are refused.
  void stop_listening() {
    int fd = listener_.exchange(-1);
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  // Reads what the client sent up to the blank line that ends an HTTP request header.
  void record_request(int fd) {
    std::string request;
    char buffer[512];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      request.append(buffer, static_cast<size_t>(count));
    }
    std::lock_guard guard(mutex_);
    requests_.push_back(request);
  }

  static void send_text(int fd, const std::string& text) {
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  }

 private:
  void serve() {
    for (;;) {
      int listener = listener_.load();
      if (listener < 0) return;
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      int index = connections_++;
      if (script_(fd, index, *this)) {
        ::close(fd);
      } else {
        kept_open_.push_back(fd);
      }
    }
  }

  Script script_;
  std::atomic<int> listener_{-1};
  uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> kept_open_;
  std::thread thread_;
};

}  // namespace solvaren::testing
