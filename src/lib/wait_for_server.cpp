#include "lib/wait_for_server.h"

#include <array>
#include <optional>
#include <string_view>
#include <thread>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "lib/utf8.h"

namespace solvaren {

namespace {

constexpr size_t kReaderBufferSize = 8192;
constexpr std::string_view kReadyPrefix = "HTTP/";
constexpr std::string_view kNoResponse = "(no response)";

// The first line of the answer without its line end, or nothing when none could be read:
// the stream ended before any byte, a read failed or timed out, or the bytes are not UTF-8.
std::optional<std::string> read_first_line(os::TcpStream& stream) {
  std::string line;
  std::array<char, kReaderBufferSize> buffer;
  for (;;) {
    os::Result<size_t> count = stream.read(buffer);
    if (!count) return std::nullopt;
    if (*count == 0) break;
    std::string_view chunk(buffer.data(), *count);
    size_t feed = chunk.find('\n');
    if (feed != std::string_view::npos) {
      line.append(chunk.substr(0, feed + 1));
      break;
    }
    line.append(chunk);
  }
  if (line.empty() || !utf8::is_valid(line)) return std::nullopt;
  if (line.ends_with('\n')) {
    line.pop_back();
    if (line.ends_with('\r')) line.pop_back();
  }
  return line;
}

// One probe on an established connection: the line to log.
std::string probe(os::TcpStream& stream, const WatcherSettings& settings) {
  (void)stream.write_all(probe_request(settings.address, settings.port));
  (void)stream.set_read_timeout(settings.read_timeout);
  return read_first_line(stream).value_or(std::string(kNoResponse));
}

os::Result<os::TcpStream> connect(const WatcherSettings& settings) {
  return os::TcpStream::connect(settings.address, settings.port, settings.connect_timeout);
}

}  // namespace

std::string probe_request(const std::string& address, uint16_t port) {
  return "GET / HTTP/1.0\r\nHost: " + address + ":" + std::to_string(port) +
         "\r\nConnection: close\r\n\r\n";
}

std::string foreign_listeners_line(uint16_t port, const os::ForeignListeners& foreign) {
  std::string holders;
  for (uint32_t pid : foreign.pids) {
    holders += (holders.empty() ? "pid " : ", pid ") + std::to_string(pid);
  }
  if (foreign.unseen > 0) holders += holders.empty() ? "a hidden process" : ", a hidden process";
  return "not navigating: port " + std::to_string(port) +
         " is held by a process other than the server: " + holders;
}

void watch_server(const WatcherSettings& settings, const NavigateFn& navigate,
                  const ListenerCheck& listeners, const std::filesystem::path& log_path) {
  int attempts = 0;
  std::optional<os::TcpStream> ready;
  while (attempts < settings.max_attempts) {
    std::this_thread::sleep_for(settings.pause);
    os::Result<os::TcpStream> stream = connect(settings);
    ++attempts;
    if (!stream) continue;
    std::string line = probe(*stream, settings);
    append_log_line(log_path, "HTTP test after " + std::to_string(attempts) + " polls: " + line);
    if (line.starts_with(kReadyPrefix)) {
      ready = std::move(*stream);  // kept open until the watcher ends
      break;
    }
  }
  if (!ready) {
    append_log_line(log_path, "port never became ready");
    return;
  }

  std::this_thread::sleep_for(settings.ready_pause);
  bool still_up = connect(settings).has_value();  // closed again at once
  append_log_line(log_path, std::string("server still up after 1s wait: ") + bool_text(still_up));

  // The window's requests to localhost may reach any listener on the port: show the pages
  // only when every one of them is the started server's.
  if (os::ForeignListeners foreign = listeners(); !foreign.empty()) {
    append_log_line(log_path, foreign_listeners_line(settings.port, foreign));
    if (oriel::Expected<oriel::Url> refuge = oriel::Url::parse(settings.refuge)) navigate(*refuge);
    return;
  }

  oriel::Expected<oriel::Url> target = oriel::Url::parse(settings.target);
  bool accepted = target && navigate(*target);
  append_log_line(log_path, std::string("navigate() result: ") + bool_text(accepted));
}

void wait_for_server(std::shared_ptr<oriel::Window> window, std::filesystem::path log_path,
                     std::optional<uint32_t> server) {
  const WatcherSettings settings;
  NavigateFn navigate = [&window](const oriel::Url& url) {
    return window->navigate(url).has_value();
  };
  ListenerCheck listeners = [&settings, server] {
    return os::foreign_listeners(settings.port, server);
  };
  watch_server(settings, navigate, listeners, log_path);
}

}  // namespace solvaren
