#include "core/packaged_pages.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace oriel::detail {
namespace {

TEST(PackagedPages, ContentTypeFromTheExtension) {
  // Extension matching ignores case, as /style.CSS shows, and a dot inside a directory name does
  // not count as an extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html"},
      {"/a/b/app.js", "text/javascript"},
      {"/style.CSS", "text/css"},
      {"/data.json", "application/json"},
      {"/logo.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/module.wasm", "application/wasm"},
      {"/notes.txt", "text/plain"},
      {"/archive.bin", "application/octet-stream"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(PackagedPages, WindowAddresses) {
  // A leading slash is optional; both forms land under the packaged root.
  EXPECT_EQ(resolve_window_url("index.html"), "oriel://localhost/index.html");
  EXPECT_EQ(resolve_window_url("/sub/page.html"), "oriel://localhost/sub/page.html");
  EXPECT_EQ(resolve_window_url("http://localhost:3456/"), "http://localhost:3456/");
  EXPECT_EQ(resolve_window_url("https://example.com/x"), "https://example.com/x");
}

TEST(PackagedPages, ServesTheFileOrFallsBackToTheStartPage) {
  testing::MapAssets assets(
      testing::MapAssets::Files{{"/index.html", "<p>start</p>"}, {"/app.js", "go()"}});
  SecurityConfig no_policy;
  auto script = serve_packaged_page(assets, no_policy, "/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(std::string(script->body.begin(), script->body.end()), "go()");
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_FALSE(script->content_security_policy) << "no policy configured, no header";

  // The root, a missing file and an unknown nested route all get the start page's body.
  for (std::string_view missing : {"/", "/nothing.png", "/deep/route"}) {
    auto page = serve_packaged_page(assets, no_policy, missing);
    ASSERT_TRUE(page) << missing;
    EXPECT_EQ(std::string(page->body.begin(), page->body.end()), "<p>start</p>");
    EXPECT_EQ(page->content_type, "text/html") << "the start page is served as HTML";
  }
}

TEST(PackagedPages, NothingWhenNeitherFileNorStartPageExists) {
  testing::MapAssets assets(testing::MapAssets::Files{{"/other.html", "x"}});
  EXPECT_FALSE(serve_packaged_page(assets, SecurityConfig{}, "/missing"));
}

TEST(PackagedPages, ConfiguredPolicyBecomesAHeaderWithThePageHashes) {
  testing::MapAssets assets(testing::MapAssets::Files{{"/index.html", "x"}});
  // Only the first field, the policy string, is set; the other two are left empty and false.
  SecurityConfig security{"default-src 'self'; script-src 'self'", std::nullopt, false};
  auto page = serve_packaged_page(assets, security, "/index.html");
  ASSERT_TRUE(page && page->content_security_policy);
  EXPECT_EQ(*page->content_security_policy, "default-src 'self'; script-src 'self'");
  // With a hash present, it is appended to script-src in the quoted sha256- form.
  assets.hashes = {{"sha256", "abc="}};
  page = serve_packaged_page(assets, security, "/index.html");
  EXPECT_EQ(*page->content_security_policy, "default-src 'self'; script-src 'self' 'sha256-abc='");
}

}  // namespace
}  // namespace oriel::detail
