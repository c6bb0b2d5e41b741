// What the supervisor needs of the operating system: files, processes and sockets.
// One implementation per platform (os/linux, os/windows); the supervisor's logic is shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oriel/expected.h"

namespace solvaren::os {

// An error as the log shows it: the system's message, " (os error N)"; or "program not found".
struct OsError {
  std::string description;
};
template <class T>
using Result = oriel::Expected<T, OsError>;

#ifdef _WIN32
using NativeHandle = void*;  // HANDLE
#else
using NativeHandle = int;  // file descriptor
#endif

// An owned file handle; closed when dropped.
class File {
 public:
  File() = default;
  explicit File(NativeHandle handle) : handle_(handle) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const;
  NativeHandle native() const { return handle_; }
  // Writes every byte; the result may be ignored by callers that log best effort.
  bool write_all(std::string_view bytes);

 private:
#ifdef _WIN32
  NativeHandle handle_ = nullptr;
#else
  NativeHandle handle_ = -1;
#endif
};

// The user's temporary-files folder as the system reports it.
std::filesystem::path temp_dir();
// Creates or truncates the file for writing; others may read, write and delete meanwhile.
// On Linux the file gets mode 0600, and a symbolic link, a folder or any other file than a
// regular one with one name at `path` is refused, never followed or emptied.
Result<File> create_truncate(const std::filesystem::path& path);
// Opens an existing file for appending (never creates it), sharing read, write and delete;
// on Linux with the same refusals.
Result<File> open_append(const std::filesystem::path& path);
// True when the path's attributes can be read.
bool exists(const std::filesystem::path& path);

// A started process's handles. Dropping or closing it neither terminates nor waits.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  uint32_t id() const { return pid_; }
  // Ends the process with exit code 1 (a signal kill on POSIX); an ended process counts as
  // terminated.
  Result<void> terminate();
  void close();

  struct Native;  // platform handles
  ChildProcess(uint32_t pid, Native* native) : pid_(pid), native_(native) {}

 private:
  uint32_t pid_ = 0;
  Native* native_ = nullptr;
};

enum class Output { kInherit, kNullDevice, kFiles };

struct StartSpec {
  std::filesystem::path program;  // a full path, or a bare name found by the search order
  std::vector<std::string> args;  // UTF-8
  std::vector<std::pair<std::string, std::string>> extra_env;  // added to ours, replacing
  std::optional<std::filesystem::path> working_dir;
  Output output = Output::kInherit;
  File stdout_file;  // with Output::kFiles
  File stderr_file;  // with Output::kFiles
};

// Starts without waiting; every child gets no console window.
Result<ChildProcess> start(StartSpec spec);
// Runs to the end: standard input from the null device, standard error discarded, standard
// output returned; the exit status is not examined.
Result<std::string> run_and_capture(const std::filesystem::path& program,
                                    const std::vector<std::string>& args);

// An owned socket; closed when dropped.
class Socket {
 public:
#ifdef _WIN32
  using Native = uintptr_t;  // SOCKET
  static constexpr Native kNone = ~uintptr_t{0};
#else
  using Native = int;  // file descriptor
  static constexpr Native kNone = -1;
#endif
  Socket() = default;
  explicit Socket(Native native) : native_(native) {}
  Socket(Socket&& other) noexcept : native_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    reset();
  }

  Native get() const {
    return native_;
  }
  bool valid() const {
    return native_ != kNone;
  }
  // Closes the socket held so far and holds `native` instead.
  void reset(Native native = kNone);

 private:
  Native release() {
    return std::exchange(native_, kNone);
  }
  Native native_ = kNone;
};

// A TCP connection; closed when dropped.
class TcpStream {
 public:
  static Result<TcpStream> connect(const std::string& ipv4, uint16_t port,
                                   std::chrono::milliseconds timeout);
  Result<void> write_all(std::string_view bytes);
  Result<void> set_read_timeout(std::chrono::milliseconds timeout);
  // Bytes read into `buffer`; 0 at the end of the stream.
  Result<size_t> read(std::span<char> buffer);

 private:
  Socket socket_;
};

// Holds <port> on the IPv6 loopback address for as long as it lives: bound, not listening,
// and not shared. No other process can then listen at [::1]:<port> or [::]:<port>, where it
// would take the window's requests to localhost:<port> (the browser tries ::1 first); a
// connection there is refused, and the browser goes on to 127.0.0.1.
class AddressReservation {
 public:
  static Result<AddressReservation> ipv6_loopback(uint16_t port);

 private:
  Socket socket_;
};

// The Node.js program looked for directly in the resources directory.
#ifdef _WIN32
inline constexpr const char* kBundledNodeName = "node.exe";
#else
inline constexpr const char* kBundledNodeName = "node";
#endif

// Process ids below this are the system's own and never killed.
inline constexpr uint32_t kLowestKillablePid = 5;

// The port check. Kills the leftover processes that hold <port> at a local address where a
// listener would take the window's requests to localhost:<port> or keep the server from
// binding 127.0.0.1:<port>: 127.0.0.1, ::ffff:127.0.0.1, ::1, 0.0.0.0 or ::. Clients of the
// port and other ports are left alone. Calls `killed` with the process id once per process,
// right after its kill was attempted (whether or not the kill started).
void free_port(uint16_t port, const std::function<void(uint32_t pid)>& killed);

// The listeners on <port> at the addresses above that are held by neither `server` nor one of
// its descendants (every such listener when there is no server).
struct ForeignListeners {
  std::vector<uint32_t> pids;  // the holders' ids, each once
  size_t unseen = 0;           // listeners whose holder cannot be seen (another user's)
  bool empty() const { return pids.empty() && unseen == 0; }
};
ForeignListeners foreign_listeners(uint16_t port, std::optional<uint32_t> server);

// Asks for the browser view host's loopback exemption without waiting (Windows; nothing
// elsewhere). Failures are ignored.
void request_loopback_exemption();

}  // namespace solvaren::os
