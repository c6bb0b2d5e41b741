// Our URL-pattern matcher against the urlpattern-polyfill package (installed from the npm
// registry into the build tree by this test) on a few thousand generated addresses, for the
// two remote patterns of the grants. Any disagreement fails; without npm or the network the
// test is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "oriel/json.h"
#include "oriel/url_pattern.h"

namespace oriel {
namespace {

namespace fs = std::filesystem;

// Addresses around the served origin: schemes, hosts, ports, credentials, paths, queries,
// fragments, and the spellings the URL parser normalises. Host names stay ASCII (our parser
// does not map internationalised names).
std::vector<std::string> generate_addresses(size_t count) {
  // Each address is one piece from each list below, joined in a fixed order; pick draws uniformly
  // over list positions, so a value listed twice, such as "localhost" or ":3456", is drawn twice
  // as often.
  const std::vector<std::string> schemes = {"http", "HTTP", "https", "ws",     "ftp",
                                            "file", "foo",  "hTtP",  "http+x", ""};
  const std::vector<std::string> separators = {"://", "://", "://", ":/", ":", ":\\\\", ":///"};
  const std::vector<std::string> userinfo = {"", "", "", "user@", "user:pw@", ":@", "a%40b@"};
  const std::vector<std::string> hosts = {"localhost",      "localhost",
                                          "LOCALHOST",      "LocalHost",
                                          "127.0.0.1",      "localhost.",
                                          "localhost.evil", "evil.localhost",
                                          "[::1]",          "0x7f.1",
                                          "%6cocalhost",    "local%68ost",
                                          "localhos",       "xlocalhost",
                                          "2130706433",     "",
                                          "local host",     "[::ffff:127.0.0.1]"};
  const std::vector<std::string> ports = {":3456",  ":3456",  ":3000", ":3000", "",
                                          ":80",    ":03456", ":3457", ":",     ":34560",
                                          ":65536", ":443",   ":2999", ":3456x"};
  const std::vector<std::string> paths = {
      "",          "/",    "/index.html",  "/a/b/c", "/../x", "/./a/../b",
      "/%2e%2e/x", "/a b", "/caf\xC3\xA9", "\\a\\b", "//x",   "/a?",
      "/*",        "/%00", "/a\tb",        "/a\nb",  "/^{}|", "/;x=1",
      "/a#",       "/.",   "/.."};
  const std::vector<std::string> queries = {"",     "",       "?",  "?q=1", "?a=1&b=2",
                                            "?x y", "?'\"<>", "?#", "?%zz", "?\xC3\xA9"};
  const std::vector<std::string> fragments = {"",     "",          "#",    "#top",
                                              "#a b", "#\xC3\xA9", "#x#y", "#`"};
  const std::vector<std::string> around = {"", "", "", " ", "\t", "\n", "  \x01"};
  // A fixed seed gives the same addresses on every run, so a disagreement shows up again on the
  // next run.
  std::mt19937 random(20261217);
  const auto pick = [&random](const std::vector<std::string>& from) {
    // The upper bound is size() - 1, so every list passed to pick must be non-empty.
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  std::vector<std::string> addresses;
  for (size_t i = 0; i < count; ++i) {
    // Every other address keeps close to the served origins, so both verdicts occur often.
    const bool near = i % 2 == 0;
    addresses.push_back(pick(around) + (near ? std::string("http") : pick(schemes)) +
                        (near ? std::string("://") : pick(separators)) + pick(userinfo) +
                        (near && i % 4 == 0 ? std::string("localhost") : pick(hosts)) +
                        pick(ports) + pick(paths) + pick(queries) + pick(fragments) + pick(around));
  }
  return addresses;
}

// Gives the shell's exit status, or -1 when the command did not end with a normal exit.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

TEST(UrlPatternPolyfillComparison, GrantPatternsAgreeOnGeneratedAddresses) {
  const fs::path work = fs::path(ORIEL_COMPARE_WORK_DIR);
  const fs::path modules = work / "node_modules";
  fs::create_directories(work);
  // The package is installed once per work directory and reused by later runs; a failed or
  // timed-out install (180 s) skips the test rather than failing it.
  if (!fs::exists(modules / "urlpattern-polyfill")) {
    const int status = run("cd " + quoted(work) +
                           " && timeout 180 npm install --no-audit --no-fund --no-save "
                           "--loglevel=error urlpattern-polyfill > npm-install.log 2>&1");
    if (status != 0 || !fs::exists(modules / "urlpattern-polyfill")) {
      GTEST_SKIP() << "npm could not install urlpattern-polyfill (offline?); see "
                   << (work / "npm-install.log");
    }
  }

  // The order of this list is the order of the verdicts in each output line: theirs[p] belongs to
  // patterns[p].
  const std::vector<std::string> patterns = {"http://localhost:3456/*", "http://localhost:3000/*"};
  const std::vector<std::string> addresses = generate_addresses(4000);
  const fs::path input = work / "addresses.json";
  {
    std::ofstream file(input, std::ios::binary);
    // A width of -1 writes compact JSON; error_handler_t::replace makes dump substitute invalid
    // UTF-8 instead of throwing.
    file << Json{{"patterns", patterns}, {"addresses", addresses}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
  }
  const fs::path output = work / "verdicts.txt";
  // The loop below reads the output as one JSON array per line, in address order, with one boolean
  // per pattern.
  ASSERT_EQ(run("node " + quoted(ORIEL_COMPARE_SCRIPT) + " " + quoted(modules) + " " +
                quoted(input) + " > " + quoted(output)),
            0);

  std::vector<UrlPattern> ours;
  for (const auto& text : patterns) {
    // A pattern that does not compile stops the test with the compiler's error text.
    auto compiled = compile_grant_pattern(text);
    ASSERT_TRUE(compiled) << compiled.error();
    ours.push_back(std::move(*compiled));
  }
  std::ifstream verdicts(output);
  std::string line;
  size_t index = 0, matches = 0, disagreements = 0;
  while (std::getline(verdicts, line)) {
    // More verdict lines than addresses would index past the end of addresses.
    ASSERT_LT(index, addresses.size());
    const Json theirs = Json::parse(line);
    for (size_t p = 0; p < patterns.size(); ++p) {
      // The address is tested exactly as written, with any leading or trailing whitespace or
      // control characters from around.
      const bool mine = ours[p].test(std::string_view(addresses[index]));
      // Counts accepted (address, pattern) pairs, so with 4000 addresses it ranges from 0 to 8000.
      if (mine) ++matches;
      if (mine != theirs[p].get<bool>()) {
        ++disagreements;
        ADD_FAILURE() << patterns[p] << " on " << Json(addresses[index]).dump() << ": ours " << mine
                      << ", polyfill " << theirs[p];
      }
    }
    ++index;
  }
  // Fails when the script wrote fewer lines than there are addresses.
  EXPECT_EQ(index, addresses.size());
  EXPECT_EQ(disagreements, 0u);
  // The generator must reach both sides of the decision.
  EXPECT_GT(matches, 100u);
  std::printf("%zu addresses, %zu matches, %zu disagreements\n", index, matches, disagreements);
}

}  // namespace
}  // namespace oriel
