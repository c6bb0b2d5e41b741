// A small HTTP listener on 127.0.0.1 that records every request it receives and answers
// each one with what the test's responder gives for its path.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace solvaren::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string head;    // request line and headers, as received
};

struct CannedResponse {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  bool close_without_answer = false;  // hang up with no reply at all
};

class HttpRecorder {
 public:
  using Responder = std::function<CannedResponse(const RecordedRequest&)>;
  // Listens on 127.0.0.1:port (a free port of the system's choice for 0); check listening()
  // before relying on it.
  HttpRecorder(uint16_t port, Responder responder);
  ~HttpRecorder();
  HttpRecorder(const HttpRecorder&) = delete;
  HttpRecorder& operator=(const HttpRecorder&) = delete;

  bool listening() const { return listener_ >= 0; }
  uint16_t port() const { return port_; }
  std::vector<RecordedRequest> requests() const;
  // The first request that satisfies `match`, waiting up to `timeout` for it.
  std::optional<RecordedRequest> wait_for(const std::function<bool(const RecordedRequest&)>& match,
                                          std::chrono::milliseconds timeout) const;

 private:
  void serve();
  void answer(int connection);

  int listener_ = -1;
  uint16_t port_ = 0;
  Responder responder_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace solvaren::test
