// The test release server: certificates made by openssl for this test only, and a Node.js
// https server on 127.0.0.1 serving a folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "oriel/json.h"
#include "test_support.h"

namespace updater_test {

class ReleaseServer {
 public:
  // Makes a CA and a server certificate for 127.0.0.1 under `folder`, and starts the server
  // on the files under `folder`/"www".
  explicit ReleaseServer(const std::filesystem::path& folder);
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::filesystem::path& www() const { return www_; }
  // "https://127.0.0.1:<port>" + path
  std::string https_url(const std::string& path) const;
  std::string http_url(const std::string& path) const;

  // Publishes `package` as www()/<name> (replacing an earlier one) and the feed
  // releases/solvaren/latest.json announcing `version` for linux-x86_64 at
  // https_url(url_prefix + name) with `signature`; `fields` go into the feed as well.
  void publish(const std::filesystem::path& package, const std::string& name,
               const std::string& version, const std::string& signature,
               const oriel::Json& fields = oriel::Json::object(),
               const std::string& url_prefix = "/") const;

 private:
  std::filesystem::path ca_file_;
  std::filesystem::path www_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int https_port_ = 0;
  int http_port_ = 0;
};

// What every suite against the release server shares: a folder for the suite, the server and
// a signing key. Proxy variables are cleared first, so tests reach 127.0.0.1 directly.
struct ReleaseSuite {
  ReleaseSuite();
  TempDir dir;
  ReleaseServer server;
  MinisignKey key;
};

}  // namespace updater_test
