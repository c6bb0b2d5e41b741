// The update facility against a real https release server on 127.0.0.1: looking the feed up,
// downloading with progress, verifying and installing, and every failure leaving the
// program's folder as it was.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "release_server.h"
#include "test_support.h"
#include "updater/updater.h"

namespace oriel::update {
namespace {

using updater_test::MinisignKey;
using updater_test::ReleaseServer;
using updater_test::ReleaseSuite;
using updater_test::TempDir;

// The path under www that ReleaseServer::publish writes the feed to.
const char* const kFeedPath = "/releases/solvaren/latest.json";

// Bytes that gzip cannot shrink, so that the package's size is known to be large.
std::string incompressible(std::size_t size) {
  // A linear congruential generator with the fixed seed 12345 gives the same bytes every run. Only
  // the top byte of each 32-bit state is kept, because the low bits of such a generator cycle
  // quickly.
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// SetUpTestSuite shares the server and the key across all tests, while each test gets its own
// TempDir with fresh program and release folders.
class UpdaterEndToEnd : public ::testing::Test {
 protected:
  // The suite is allocated once and lives until TearDownTestSuite. server_ and key_ point into it,
  // so they must not be used after that delete.
  static void SetUpTestSuite() {
    suite_ = new ReleaseSuite();
    server_ = &suite_->server;
    key_ = &suite_->key;
  }
  static void TearDownTestSuite() { delete suite_; }

  // The installed 2.0.5 folder and the 2.1.0 release differ in every way an install must handle: a
  // file replaced, one added (public/app.js), one removed (old-only.txt), and solvaren made
  // executable.
  void SetUp() override {
    updater_test::write_file(program_ / "solvaren", "program 2.0.5");
    updater_test::write_file(program_ / "nextjs-server" / "server.js", "server 2.0.5");
    updater_test::write_file(program_ / "old-only.txt", "removed by the update");
    updater_test::write_file(release_ / "solvaren", "program 2.1.0");
    // 300000 bytes that gzip cannot shrink keep the packed release far above the 1000-byte limit
    // of the Oversized cases.
    updater_test::write_file(release_ / "nextjs-server" / "server.js", incompressible(300000));
    updater_test::write_file(release_ / "nextjs-server" / "public" / "app.js", "app()");
    std::filesystem::permissions(release_ / "solvaren", std::filesystem::perms(0755));
    auto packed = updater_test::run_program(
        {"tar", "-czf", package_file().string(), "-C", release_.string(), "."});
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
  }

  std::filesystem::path package_file() const { return dir_ / "solvaren-2.1.0.tar.gz"; }

  // Publishes a package (copied into the server's folder under `name`) and a feed naming it.
  void publish(const std::string& version, const std::string& package_name,
               const std::string& signature, const std::string& url_prefix = "/") {
    server_->publish(package_file(), package_name, version, signature,
                     {{"notes", "Quicker start"}, {"pub_date", "2026-12-15T09:30:00Z"}},
                     url_prefix);
  }

  // Endpoints default to the suite's https feed. Settings pass through parse_update_settings as
  // real ones would, the test CA is trusted through ca_file, and adjust runs last so it can clear
  // the CA or change limits. The current version is always 2.0.5.
  Updater updater(std::vector<std::string> endpoints = {},
                  const std::function<void(UpdaterOptions&)>& adjust = {}) const {
    if (endpoints.empty()) endpoints.push_back(server_->https_url(kFeedPath));
    Json settings{{"endpoints", endpoints}, {"pubkey", key_->pubkey_setting()}};
    auto parsed = parse_update_settings(settings);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(parsed) << parsed.error();
    UpdaterOptions options;
    options.ca_file = server_->ca_file();
    if (adjust) adjust(options);
    return Updater(*parsed, *Version::parse("2.0.5"), options);
  }

  static ReleaseSuite* suite_;
  static ReleaseServer* server_;
  static MinisignKey* key_;

  // Declared before program_ and release_, which are initialised from it.
  TempDir dir_;
  const std::filesystem::path program_ = dir_ / "program";
  const std::filesystem::path release_ = dir_ / "release";
};

ReleaseSuite* UpdaterEndToEnd::suite_ = nullptr;
ReleaseServer* UpdaterEndToEnd::server_ = nullptr;
MinisignKey* UpdaterEndToEnd::key_ = nullptr;

// check yields a result wrapping an optional: the outer value says the look-up worked, the inner
// one says a newer version exists. The feed's notes and pub_date come back as body and date.
TEST_F(UpdaterEndToEnd, CheckAnswersTheNewerVersionsMetadata) {
  publish("2.1.0", "check.tar.gz", key_->sign(package_file()));
  auto found = updater().check();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  const Json answer = (*found)->to_json();
  EXPECT_EQ(answer["version"], "2.1.0");
  EXPECT_EQ(answer["currentVersion"], "2.0.5");
  EXPECT_EQ(answer["date"], "2026-12-15T09:30:00Z");
  EXPECT_EQ(answer["body"], "Quicker start");
  EXPECT_EQ(answer["rawJson"]["platforms"]["linux-x86_64"]["url"],
            server_->https_url("/check.tar.gz"));
}

TEST_F(UpdaterEndToEnd, CheckAnswersNothingForAnEqualOrOlderVersion) {
  // Build metadata (+build.7) ties with 2.0.5 and a pre-release (-rc.1) ranks below it under
  // semantic versioning, so none of these versions counts as newer.
  for (const char* version : {"2.0.5", "2.0.5+build.7", "2.0.5-rc.1", "2.0.4", "1.99.99"}) {
    publish(version, "same.tar.gz", key_->sign(package_file()));
    auto found = updater().check();
    ASSERT_TRUE(found) << version << ": " << found.error();
    EXPECT_FALSE(*found) << version;
  }
}

TEST_F(UpdaterEndToEnd, DownloadAndInstallReplacesTheProgramFolder) {
  // Runs the whole flow once for each signature form, selected by sign's second argument.
  for (bool legacy : {false, true}) {
    publish("2.1.0", "solvaren-2.1.0.tar.gz", key_->sign(package_file(), legacy));
    const Updater update = updater();
    auto found = update.check();
    ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());

    std::vector<std::string> events;
    std::optional<uint64_t> announced;
    std::size_t received = 0;
    DownloadObserver observer{[&](std::optional<uint64_t> length) {
                                events.push_back("Started");
                                announced = length;
                              },
                              [&](std::size_t chunk) {
                                // Consecutive chunk calls collapse into a single "Progress" entry,
                                // so the expected sequence does not depend on how many chunks the
                                // transfer takes.
                                if (events.back() != "Progress") events.push_back("Progress");
                                received += chunk;
                              },
                              [&] { events.push_back("Finished"); }};
    auto package = update.download(**found, observer);
    ASSERT_TRUE(package) << package.error();
    const auto size = std::filesystem::file_size(package_file());
    EXPECT_EQ(events, (std::vector<std::string>{"Started", "Progress", "Finished"}));
    // The length passed to the start callback must equal the package's exact size, as must the sum
    // of the chunks.
    EXPECT_EQ(announced, size);
    EXPECT_EQ(received, size);

    auto installed = update.install(*package, program_ / "solvaren");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(updater_test::snapshot(program_), updater_test::snapshot(release_));
    // Only these entries may remain in the test folder, so no staging or backup folder is left
    // beside program.
    EXPECT_EQ(updater_test::folder_names(dir_.path()),
              (std::vector<std::string>{"program", "release", "solvaren-2.1.0.tar.gz",
                                        "solvaren-2.1.0.tar.gz.minisig"}));
  }
}

TEST_F(UpdaterEndToEnd, DownloadWithoutAnnouncedLengthAndThroughARedirect) {
  // The nested optional separates a start callback that never ran (outer empty) from one that ran
  // without a length (inner empty).
  for (const char* prefix : {"/no-length/", "/redirect/"}) {
    publish("2.1.0", "unannounced.tar.gz", key_->sign(package_file()), prefix);
    const Updater update = updater();
    auto found = update.check();
    ASSERT_TRUE(found && *found);
    std::optional<std::optional<uint64_t>> started;
    std::size_t received = 0;
    auto package =
        update.download(**found, {[&](std::optional<uint64_t> length) { started = length; },
                                  [&](std::size_t chunk) { received += chunk; },
                                  {}});
    ASSERT_TRUE(package) << prefix << ": " << package.error();
    ASSERT_TRUE(started);
    // Only /no-length/ must report an unknown length; through /redirect/ a length may or may not
    // be announced.
    if (std::string(prefix) == "/no-length/") {
      EXPECT_FALSE(*started);
    }
    EXPECT_EQ(received, std::filesystem::file_size(package_file()));
  }
}

// A download that must fail, and leave the program's folder exactly as it was.
struct BadDownload {
  const char* name;
  // Publishes the release; returns nothing or adjusts the updater.
  void (*publish)(UpdaterEndToEnd& test, const ReleaseServer& server, const MinisignKey& key,
                  const std::filesystem::path& package, const std::filesystem::path& dir);
  const char* error_part;
  // The default is 512 << 20 = 536870912 bytes, far above the package; the Oversized cases lower
  // it to 1000.
  std::size_t max_package_bytes = std::size_t{512} << 20;
};

// Makes the fixture's publish public, so the table's plain function pointers can call it after
// casting the fixture.
class UpdaterRefusedDownload : public UpdaterEndToEnd,
                               public ::testing::WithParamInterface<BadDownload> {
 public:
  using UpdaterEndToEnd::publish;
};

TEST_P(UpdaterRefusedDownload, LeavesTheProgramFolderByteForByteUnchanged) {
  // The release is published before the snapshot. check must still find the update, so each case
  // fails only during download.
  GetParam().publish(*this, *server_, *key_, package_file(), dir_.path());
  const auto before = updater_test::snapshot(program_);
  const Updater update = updater({}, [&](UpdaterOptions& options) {
    options.package_limits.max_bytes = GetParam().max_package_bytes;
  });
  auto found = update.check();
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());
  auto package = update.download(**found);
  ASSERT_FALSE(package);
  EXPECT_NE(package.error().find(GetParam().error_part), std::string::npos) << package.error();
  // Byte-for-byte equality of the snapshot is the guarantee under test: a refused download touches
  // nothing in program.
  EXPECT_EQ(updater_test::snapshot(program_), before);
  // No unpacked or staged folder is left beside the program's.
  for (const std::string& name : updater_test::folder_names(dir_.path()))
    EXPECT_NE(name.rfind(".program", 0), 0u) << name;
}

std::string flip_line(std::string file, int line, std::size_t offset) {
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  char& c = file[start + offset];
  c = c == 'A' ? 'B' : 'A';
  return file;
}

// Each case's name becomes its test name. max_package_bytes keeps its default unless a fourth
// value is given.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterRefusedDownload,
    ::testing::Values(
        BadDownload{"OtherKey",
                    [](UpdaterEndToEnd& t, const ReleaseServer&, const MinisignKey&,
                       const std::filesystem::path& package, const std::filesystem::path& dir) {
                      MinisignKey stranger(dir / "stranger");
                      // Signed by a second key made under the test folder, so the signature is
                      // well formed but does not match the configured public key.
                      static_cast<UpdaterRefusedDownload&>(t).publish("2.1.0", "p.tar.gz",
                                                                      stranger.sign(package));
                    },
                    "another key"},
        BadDownload{"FlippedSignatureByte",
                    [](UpdaterEndToEnd& t, const ReleaseServer&, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      // Alters one character 40 positions into the signature file's second line.
                      static_cast<UpdaterRefusedDownload&>(t).publish(
                          "2.1.0", "p.tar.gz", flip_line(key.sign(package), 1, 40));
                    },
                    "not genuine"},
        BadDownload{"TamperedTrustedComment",
                    [](UpdaterEndToEnd& t, const ReleaseServer&, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      // The trusted comment is signed as "solvaren 2.1.0" and rewritten to 3.0.0
                      // afterwards, so it no longer matches what the key signed.
                      std::string signature = key.sign(package, false, "solvaren 2.1.0");
                      signature.replace(signature.find("2.1.0"), 5, "3.0.0");
                      static_cast<UpdaterRefusedDownload&>(t).publish("2.1.0", "p.tar.gz",
                                                                      signature);
                    },
                    "trusted comment"},
        BadDownload{"FlippedPackageByte",
                    [](UpdaterEndToEnd& t, const ReleaseServer& server, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      // Signs the intact package, then flips the low bit of the byte one third of
                      // the way into the served copy, so the signature and the bytes disagree.
                      const std::string signature = key.sign(package, true);
                      static_cast<UpdaterRefusedDownload&>(t).publish("2.1.0", "p.tar.gz",
                                                                      signature);
                      std::string bytes = updater_test::read_file(server.www() / "p.tar.gz");
                      bytes[bytes.size() / 3] ^= 0x01;
                      updater_test::write_file(server.www() / "p.tar.gz", bytes);
                    },
                    "does not match"},
        BadDownload{"PackageMissing",
                    [](UpdaterEndToEnd& t, const ReleaseServer& server, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      static_cast<UpdaterRefusedDownload&>(t).publish("2.1.0", "gone.tar.gz",
                                                                      key.sign(package));
                      // The feed still names gone.tar.gz, so check succeeds and only the download
                      // meets the 404.
                      std::filesystem::remove(server.www() / "gone.tar.gz");
                    },
                    "HTTP status 404"},
        BadDownload{"RedirectToHttp",
                    [](UpdaterEndToEnd& t, const ReleaseServer&, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      static_cast<UpdaterRefusedDownload&>(t).publish(
                          "2.1.0", "p.tar.gz", key.sign(package), "/redirect-to-http/");
                    },
                    "could not download"},
        BadDownload{"Oversized",
                    [](UpdaterEndToEnd& t, const ReleaseServer&, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      static_cast<UpdaterRefusedDownload&>(t).publish("2.1.0", "p.tar.gz",
                                                                      key.sign(package));
                    },
                    "larger than the limit", 1000},
        BadDownload{"OversizedWithoutLength",
                    [](UpdaterEndToEnd& t, const ReleaseServer&, const MinisignKey& key,
                       const std::filesystem::path& package, const std::filesystem::path&) {
                      // Without an announced length, the 1000-byte limit can only be enforced
                      // while bytes arrive.
                      static_cast<UpdaterRefusedDownload&>(t).publish(
                          "2.1.0", "p.tar.gz", key.sign(package), "/no-length/");
                    },
                    "larger than the limit", 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// A feed look-up that must fail with a clear error.
struct BadCheck {
  const char* name;
  std::string feed;                       // written at the feed path ("" = leave as is)
  std::string endpoint_path = kFeedPath;  // path on the https server
  const char* error_part = "";
  // When false, ca_file is cleared, so the server's test certificate is not trusted.
  bool trust_test_ca = true;
};

class UpdaterRefusedCheck : public UpdaterEndToEnd,
                            public ::testing::WithParamInterface<BadCheck> {};

TEST_P(UpdaterRefusedCheck, GivesAClearError) {
  // An empty feed keeps whatever file the shared server already has at the feed path.
  if (!GetParam().feed.empty())
    updater_test::write_file(server_->www() / "releases" / "solvaren" / "latest.json",
                             GetParam().feed);
  const Updater update =
      updater({server_->https_url(GetParam().endpoint_path)}, [&](UpdaterOptions& options) {
        if (!GetParam().trust_test_ca) options.ca_file.reset();
        // A 4096-byte limit fits the other feeds but not OversizedFeed, whose 5000 spaces plus
        // "{}" make 5002 bytes.
        options.feed_limits.max_bytes = 4096;
      });
  auto found = update.check();
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().find(GetParam().error_part), std::string::npos) << found.error();
}

// The feed is valid and newer but lists only windows-x86_64, so the failure can come only from the
// platform lookup.
const std::string kNewerFeedWithoutLinux =
    R"({"version": "2.1.0", "platforms": {"windows-x86_64": {"url": "https://x.example/p", "signature": "s"}}})";

INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterRefusedCheck,
    ::testing::Values(
        BadCheck{"MalformedFeed", "{\"version\": \"2.1.0\", \"platforms\": ", kFeedPath,
                 "malformed release feed"},
        BadCheck{"NotSemver", R"({"version": "two", "platforms": {}})", kFeedPath,
                 "not a semantic version"},
        BadCheck{"MissingPlatform", kNewerFeedWithoutLinux, kFeedPath,
                 "no package for this platform (linux-x86_64)"},
        BadCheck{"FeedNotFound", "", "/releases/solvaren/missing.json", "HTTP status 404"},
        BadCheck{"OversizedFeed", std::string(5000, ' ') + "{}", kFeedPath,
                 "larger than the limit"},
        BadCheck{"RedirectToHttp", "", "/redirect-to-http/releases/solvaren/latest.json",
                 "could not look for updates"},
        BadCheck{"UntrustedCertificate", "", kFeedPath, "could not fetch", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is expected to listen on port 1, so the connection fails before any TLS.
TEST_F(UpdaterEndToEnd, UnreachableHostGivesAClearError) {
  auto found = updater({"https://127.0.0.1:1/releases/solvaren/latest.json"}).check();
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().find("could not look for updates"), std::string::npos) << found.error();
}

// The first endpoint is unreachable; finding the update proves check moved on to the second.
TEST_F(UpdaterEndToEnd, LaterEndpointsAreTriedWhenEarlierOnesFail) {
  publish("2.1.0", "mirror.tar.gz", key_->sign(package_file()));
  auto found = updater({"https://127.0.0.1:1/latest.json", server_->https_url(kFeedPath)}).check();
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(*found);
}

// The refusal comes from parse_update_settings itself, before any request is made.
TEST_F(UpdaterEndToEnd, AnHttpFeedAddressIsRefusedByTheSettings) {
  Json settings{{"endpoints", {server_->http_url(kFeedPath)}}, {"pubkey", key_->pubkey_setting()}};
  auto parsed = parse_update_settings(settings);
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().find("only https"), std::string::npos) << parsed.error();
}

}  // namespace
}  // namespace oriel::update
