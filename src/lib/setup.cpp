// The set-up hook: frees the port, starts the Node.js server with its output in the log,
// records it in `ServerProcess` and starts the readiness watcher.
#include <optional>
#include <system_error>
#include <thread>

#include "lib/hooks.h"
#include "lib/log_file.h"
#include "lib/os/os.h"
#include "lib/quoted_path.h"
#include "lib/server_process.h"
#include "lib/wait_for_server.h"
#include "oriel/panic.h"

namespace solvaren {

namespace {

constexpr const char* kServerDirName = "nextjs-server";
constexpr const char* kServerScriptName = "server.js";
constexpr const char* kSystemNodeName = "node";
constexpr uint16_t kServerPort = 3456;
constexpr const char* kMainWindowLabel = "main";
constexpr std::chrono::milliseconds kPauseBeforeStart{500};

// The Node.js program: the bundled one in the resources directory, else "node" from the
// search path.
std::filesystem::path choose_node(const std::filesystem::path& resource_dir, LogFile& log) {
  std::filesystem::path bundled = resource_dir / os::kBundledNodeName;
  if (os::exists(bundled)) {
    log.line("using bundled node at " + quote_path(bundled));
    return bundled;
  }
  log.line("bundled node not found, using system node");
  return kSystemNodeName;
}

// Both of the server's output streams go to the log, or both to the null device when the
// log cannot be opened twice.
void choose_server_output(const std::filesystem::path& log_path, os::StartSpec& spec) {
  os::Result<os::File> out = os::open_append(log_path);
  os::Result<os::File> err = os::open_append(log_path);
  if (out && err) {
    spec.output = os::Output::kFiles;
    spec.stdout_file = std::move(*out);
    spec.stderr_file = std::move(*err);
  } else {
    spec.output = os::Output::kNullDevice;
  }
}

// The started server's id, or nothing when it could not be started.
std::optional<uint32_t> start_server(oriel::AppHandle& app, const std::filesystem::path& node,
                                     const std::filesystem::path& server_dir,
                                     const std::filesystem::path& script,
                                     const std::filesystem::path& log_path, LogFile& log) {
  os::StartSpec spec;
  spec.program = node;
  // The OS layer takes arguments as UTF-8 (path::string() would use the ANSI code page on
  // Windows).
  const std::u8string script_text = script.u8string();
  spec.args = {std::string(script_text.begin(), script_text.end())};
  spec.extra_env = {
      {"PORT", "3456"}, {"HOSTNAME", "127.0.0.1"}, {"NEXTAUTH_URL", "http://localhost:3456"}};
  spec.working_dir = server_dir;
  choose_server_output(log_path, spec);

  os::Result<os::ChildProcess> server = os::start(std::move(spec));
  if (!server) {
    log.line("node spawn FAILED: " + server.error().description);
    return std::nullopt;
  }
  const uint32_t pid = server->id();
  log.line("node spawned OK, pid = " + std::to_string(pid));
  std::shared_ptr<ServerProcess> state = app.state<ServerProcess>();
  if (!state || !state->store(std::move(*server))) {
    oriel::panic("the ServerProcess lock is broken");
  }
  return pid;
}

// Keeps [::1]:<port> for the program's whole run, so that no process that comes after the
// port check can listen where the window's requests to localhost go first. Best effort: a
// system without IPv6, or a holder that the port check could not end, leaves it undone (the
// watcher still sees such a holder).
void reserve_ipv6_loopback(oriel::AppHandle& app) {
  os::Result<os::AddressReservation> reserved = os::AddressReservation::ipv6_loopback(kServerPort);
  if (reserved) app.manage(std::move(*reserved));
}

void start_watcher(std::shared_ptr<oriel::Window> window, std::filesystem::path log_path,
                   std::optional<uint32_t> server) {
  try {
    std::thread(wait_for_server, std::move(window), std::move(log_path), server).detach();
  } catch (const std::system_error& error) {
    oriel::panic(std::string("failed to spawn thread: ") + error.code().message() + " (os error " +
                 std::to_string(error.code().value()) + ")");
  }
}

}  // namespace

oriel::Expected<void> setup(oriel::AppHandle& app) {
  app.manage(ServerProcess{});  // already registered: the new value is dropped

  oriel::Expected<std::filesystem::path> resource_dir = app.resource_dir();
  if (!resource_dir) oriel::panic("failed to resolve resource dir: " + resource_dir.error());
  std::filesystem::path server_dir = *resource_dir / kServerDirName;
  std::filesystem::path script = server_dir / kServerScriptName;

  std::filesystem::path log_path = log_file_path();
  os::Result<LogFile> created = LogFile::create(log_path);
  if (!created) oriel::panic("failed to create log: " + created.error().description);
  LogFile& log = *created;

  log.line("resource_dir = " + quote_path(*resource_dir));
  log.line(std::string("server_dir exists = ") + bool_text(os::exists(server_dir)));
  log.line(std::string("server.js exists = ") + bool_text(os::exists(script)));
  std::filesystem::path node = choose_node(*resource_dir, log);

  os::free_port(kServerPort,
                [&log](uint32_t pid) { log.line("killed leftover pid " + std::to_string(pid)); });
  std::this_thread::sleep_for(kPauseBeforeStart);
  reserve_ipv6_loopback(app);

  std::optional<uint32_t> server = start_server(app, node, server_dir, script, log_path, log);
  os::request_loopback_exemption();

  std::shared_ptr<oriel::Window> window = app.get_window(kMainWindowLabel);
  if (!window) oriel::panic("main window not found");
  start_watcher(std::move(window), log_path, server);
  return {};
}

}  // namespace solvaren
