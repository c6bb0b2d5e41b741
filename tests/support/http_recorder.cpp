/*
 * Runs a loopback HTTP listener on one thread. The constructor binds and then starts serve(),
 * which polls the listener and passes each accepted connection to answer(), one connection at a
 * time. answer() records the request head under mutex_ and writes the responder's reply, so the
 * test thread can call requests() and wait_for() while serving goes on. The destructor sets
 * stopping_ and joins the thread.
 */
#include "http_recorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "files.h"

namespace solvaren::test {

HttpRecorder::HttpRecorder(uint16_t port, Responder responder) : responder_(std::move(responder)) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On any failure the object keeps listener_ at -1 and starts no thread, which listening()
  // reports.
  if (fd < 0) return;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return;
  }
  // Reading the bound address back gives the port the system chose when port was 0.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listener_ = fd;
  thread_ = std::thread([this] { serve(); });
}

HttpRecorder::~HttpRecorder() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void HttpRecorder::serve() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    // The 100 ms poll timeout bounds how long the destructor waits for the loop to see stopping_.
    if (::poll(&ready, 1, 100) <= 0) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void HttpRecorder::answer(int connection) {
  std::string head;
  char buffer[4096];
  // Reading stops at the blank line that ends the head, at 64 KiB, after 3 seconds of silence or
  // when the peer closes. Any body is not read.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, 3000) <= 0) break;
    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<size_t>(got));
  }
  if (head.empty()) return;
  RecordedRequest request;
  request.head = head.substr(0, head.find("\r\n\r\n"));
  auto first_space = head.find(' ');
  // For "GET /a?b HTTP/1.1" the target is "/a?b", the text between the first two spaces. Without
  // two spaces, method and target stay empty.
  auto second_space = head.find(' ', first_space + 1);
  if (first_space != std::string::npos && second_space != std::string::npos) {
    request.method = head.substr(0, first_space);
    request.target = head.substr(first_space + 1, second_space - first_space - 1);
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  // The request is recorded before the reply is built, so wait_for sees it even when the responder
  // hangs up without answering.
  CannedResponse response = responder_ ? responder_(request) : CannedResponse{};
  if (response.close_without_answer) return;
  std::string reply = "HTTP/1.1 " + std::to_string(response.status) +
                      " OK\r\nContent-Type: " + response.content_type +
                      "\r\nContent-Length: " + std::to_string(response.body.size()) +
                      "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + response.body;
  size_t sent = 0;
  while (sent < reply.size()) {
    // send may write only part of the reply, so the loop resumes at sent. MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    ssize_t wrote = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) break;
    sent += static_cast<size_t>(wrote);
  }
}

std::vector<RecordedRequest> HttpRecorder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<RecordedRequest> HttpRecorder::wait_for(
    const std::function<bool(const RecordedRequest&)>& match,
    std::chrono::milliseconds timeout) const {
  std::optional<RecordedRequest> found;
  wait_until(
      [&] {
        // Each poll takes a fresh copy through requests(), so mutex_ is not held while match runs.
        for (const auto& request : requests()) {
          if (match(request)) {
            found = request;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

}  // namespace solvaren::test
