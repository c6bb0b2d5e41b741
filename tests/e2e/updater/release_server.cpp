#include "release_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "oriel/json.h"
#include "test_support.h"

#ifndef UPDATER_TEST_SERVER_JS
#error "UPDATER_TEST_SERVER_JS must name https_server.js"
#endif

extern char** environ;

namespace updater_test {
namespace {

// Turns any non-zero exit into an exception carrying the program's output, so a failing openssl
// step aborts the constructor.
void run_or_throw(const std::vector<std::string>& argv) {
  ProgramResult result = run_program(argv);
  if (result.exit_code != 0) throw std::runtime_error(argv[0] + " failed: " + result.output);
}

void make_certificates(const std::filesystem::path& dir) {
  const auto p = [&](const char* name) { return (dir / name).string(); };
  run_or_throw({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", p("ca.key"), "-out",
                p("ca.pem"), "-days", "2", "-subj", "/CN=Update test CA"});
  run_or_throw({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", p("server.key"), "-out", p("server.csr"), "-subj",
                "/CN=127.0.0.1"});
  write_file(dir / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  run_or_throw({"openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey",
                p("ca.key"), "-CAcreateserial", "-out", p("server.pem"), "-days", "2", "-extfile",
                p("server.ext")});
}

}  // namespace

ReleaseServer::ReleaseServer(const std::filesystem::path& folder)
    : ca_file_(folder / "ca.pem"), www_(folder / "www") {
  std::filesystem::create_directories(www_);
  make_certificates(folder);

  // to_server becomes the child's stdin and from_server its stdout. The file actions dup the
  // child's ends onto 0 and 1 and close the parent's ends inside the child.
  int to_server[2], from_server[2];
  if (pipe(to_server) != 0 || pipe(from_server) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_server[1]);
  posix_spawn_file_actions_addclose(&actions, from_server[0]);
  const std::vector<std::string> argv = {"node", UPDATER_TEST_SERVER_JS,
                                         (folder / "server.pem").string(),
                                         (folder / "server.key").string(), www_.string()};
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends at once; holding from_server[1] open would keep the read
  // below from seeing EOF if node exits early.
  close(to_server[0]);
  close(from_server[1]);
  // The stdin write end is kept rather than closed, so the child's stdin stays open until the
  // destructor closes it.
  stdin_fd_ = to_server[1];
  if (spawned != 0) {
    close(from_server[0]);
    throw std::runtime_error("cannot start node");
  }
  // Reads one byte at a time up to the first newline or EOF. Only that line, expected to be a JSON
  // object with "https" and "http" ports, is consumed before the read end is closed.
  std::string line;
  char c;
  while (read(from_server[0], &c, 1) == 1 && c != '\n') line += c;
  close(from_server[0]);
  oriel::Json ports = oriel::Json::parse(line, nullptr, false);
  // A line that does not parse as an object, including an empty one after EOF, is reported with
  // its raw text.
  if (!ports.is_object()) throw std::runtime_error("the release server did not start: " + line);
  https_port_ = ports.at("https").get<int>();
  http_port_ = ports.at("http").get<int>();
}

// Closes stdin first, then terminates and waits for the child so no node process outlives the
// object.
ReleaseServer::~ReleaseServer() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string ReleaseServer::https_url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

std::string ReleaseServer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

void ReleaseServer::publish(const std::filesystem::path& package, const std::string& name,
                            const std::string& version, const std::string& signature,
                            const oriel::Json& fields, const std::string& url_prefix) const {
  std::filesystem::copy_file(package, www_ / name,
                             std::filesystem::copy_options::overwrite_existing);
  // fields go in first, so the version and platforms set below override any keys of the same name.
  oriel::Json feed = fields;
  feed["version"] = version;
  feed["platforms"] = {
      {"linux-x86_64", {{"url", https_url(url_prefix + name)}, {"signature", signature}}}};
  write_file(www_ / "releases" / "solvaren" / "latest.json", feed.dump());
}

namespace {
// Runs before the suite's members are made: the server and the key need no proxy either.
TempDir make_suite_dir() {
  // Both spellings of each variable are cleared, since tools differ in which case they read.
  for (const char* name :
       {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(name);
  return TempDir();
}
}  // namespace

// Member order matters: dir is built first, which clears the proxies; server and key live under
// its path; and reverse destruction stops the server before dir goes.
ReleaseSuite::ReleaseSuite()
    : dir(make_suite_dir()), server(dir.path() / "server"), key(dir.path() / "key") {}

}  // namespace updater_test
