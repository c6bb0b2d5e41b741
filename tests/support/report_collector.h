// Collects what served pages report: an HTTP listener on an ephemeral loopback port that
// keeps the body of every POST it receives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace solvaren::test {

class ReportCollector {
 public:
  // Binding port 0 on loopback lets the system pick a free port, which getsockname reads back. The
  // thread starts last, once listener_ and port_ are set.
  ReportCollector() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // shutdown makes the blocked accept4 in serve() fail, so the thread returns and can be joined
  // before the socket is closed.
  ~ReportCollector() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  uint16_t port() const { return port_; }
  std::vector<std::string> bodies() {
    std::lock_guard guard(mutex_);
    return bodies_;
  }

 private:
  void serve() {
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      handle(fd);
      ::close(fd);
    }
  }

  void handle(int fd) {
    std::string request;
    char buffer[4096];
    size_t header_end = std::string::npos;
    size_t body_length = 0;
    // Reads until the head is complete and the body reaches its Content-Length. The length is
    // parsed once, when the blank line first appears. A peer that closes early gets no reply, and
    // nothing is recorded.
    for (;;) {
      if (header_end == std::string::npos) {
        header_end = request.find("\r\n\r\n");
        if (header_end != std::string::npos) body_length = content_length(request, header_end);
      }
      if (header_end != std::string::npos && request.size() >= header_end + 4 + body_length) break;
      ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
      if (count <= 0) return;
      request.append(buffer, static_cast<size_t>(count));
    }
    // Every request gets 204 with a permissive CORS header so cross-origin pages can post. Only
    // POST bodies are kept.
    std::string reply =
        "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    if (request.starts_with("POST ")) {
      std::lock_guard guard(mutex_);
      bodies_.push_back(request.substr(header_end + 4, body_length));
    }
  }

  // The head is lowercased so the header matches in any case. 17 is the length of
  // "\r\ncontent-length:", and stoul skips the spaces after it. Without the header the body counts
  // as empty.
  static size_t content_length(const std::string& request, size_t header_end) {
    std::string headers = request.substr(0, header_end);
    for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = headers.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::stoul(headers.substr(at + 17));
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
  std::thread thread_;
};

}  // namespace solvaren::test
