// The runtime authority's access check over the compiled-in grants.
#include <gtest/gtest.h>

#include "context/generated.h"

namespace solvaren {
namespace {

using oriel::acl::PageOrigin;
using oriel::acl::RuntimeAuthority;

// A case whose page equals this text is checked as a packaged page with no address. Every other
// page text is treated as a remote address.
constexpr const char* kPackaged = "packaged";

struct AccessCase {
  const char* page;  // kPackaged, or the page's full address
  const char* window;
  const char* key;
  // Compared with the length of the grant list that resolve_access returns.
  size_t grants;  // grants that apply; 0: refused
};

// Streamed after each expectation, so a failing case prints its key, page and window.
std::ostream& operator<<(std::ostream& out, const AccessCase& c) {
  return out << c.key << " from " << c.page << " in window \"" << c.window << "\"";
}

class AccessCheckTest : public testing::TestWithParam<AccessCase> {
 protected:
  // One authority is built per suite from the generated manifests and grants and shared by every
  // parameterised case. It is deleted and reset to null after the last case.
  static void SetUpTestSuite() {
    authority_ =
        new RuntimeAuthority(generated::build_manifest_map(), generated::build_resolved_grants());
  }
  static void TearDownTestSuite() {
    delete authority_;
    authority_ = nullptr;
  }
  static RuntimeAuthority* authority_;
};
RuntimeAuthority* AccessCheckTest::authority_ = nullptr;

TEST_P(AccessCheckTest, Decides) {
  const AccessCase& c = GetParam();
  // Even text that is not an address, such as "not an address", goes through as a remote URL.
  const PageOrigin origin =
      std::string_view(c.page) == kPackaged ? PageOrigin{true, {}} : PageOrigin{false, c.page};
  // The third argument is left empty here. WebviewLabelAloneDoesNotGrant below shows that this
  // label alone grants nothing.
  const auto result = authority_->resolve_access(c.key, c.window, "", origin);
  if (c.grants == 0) {
    // A refusal is a result that converts to false.
    EXPECT_FALSE(result) << c;
  } else {
    // ASSERT stops the case before result is dereferenced when access was refused.
    ASSERT_TRUE(result) << c;
    EXPECT_EQ(result->size(), c.grants) << c;
  }
}

constexpr const char* kServer = "http://localhost:3456/";

// The counts follow the grant table. A key with two packaged grants, such as plugin:shell|open,
// yields 2 for the packaged page. Served-only keys such as plugin:dialog|open hold one packaged
// grant, so a packaged page gets 1. Each remote pattern matches one page, so localhost:3456 or
// localhost:3000 always gets at most 1.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, AccessCheckTest,
    testing::Values(
        // The served origin gets the served-pages grants.
        AccessCase{kServer, "main", "plugin:dialog|open", 1},
        AccessCase{kServer, "main", "plugin:dialog|message", 1},
        AccessCase{kServer, "main", "plugin:dialog|save", 1},
        AccessCase{kServer, "main", "plugin:process|exit", 1},
        AccessCase{kServer, "main", "plugin:process|restart", 1},
        AccessCase{kServer, "main", "plugin:updater|check", 1},
        AccessCase{kServer, "main", "plugin:updater|download_and_install", 1},
        AccessCase{kServer, "main", "plugin:shell|open", 1},
        AccessCase{kServer, "main", "plugin:app|version", 1},
        AccessCase{kServer, "main", "plugin:app|oriel_version", 1},
        AccessCase{kServer, "main", "plugin:window|title", 1},
        AccessCase{kServer, "main", "plugin:shell|execute", 0},
        // Any path, query string or fragment under the served origin.
        AccessCase{"http://localhost:3456", "main", "plugin:dialog|open", 1},
        AccessCase{"http://localhost:3456/a/b/c.html", "main", "plugin:dialog|open", 1},
        AccessCase{"http://localhost:3456/?q=1&r=%20", "main", "plugin:dialog|open", 1},
        AccessCase{"http://localhost:3456/page#section", "main", "plugin:dialog|open", 1},
        AccessCase{"http://LOCALHOST:3456/x?y#z", "main", "plugin:process|exit", 1},
        AccessCase{"http://localhost:3456/x?y#z", "main", "plugin:shell|execute", 0},
        // Another scheme, port or host gets nothing.
        AccessCase{"https://localhost:3456/", "main", "plugin:dialog|open", 0},
        AccessCase{"https://localhost:3456/", "main", "plugin:window|title", 0},
        AccessCase{"http://localhost:3457/", "main", "plugin:dialog|open", 0},
        AccessCase{"http://localhost:3457/", "main", "plugin:app|version", 0},
        AccessCase{"http://127.0.0.1:3456/", "main", "plugin:dialog|open", 0},
        AccessCase{"http://127.0.0.1:3456/", "main", "plugin:app|version", 0},
        AccessCase{"http://127.0.0.1:3456/", "main", "plugin:shell|open", 0},
        AccessCase{"http://localhost/", "main", "plugin:app|version", 0},
        AccessCase{"http://localhost.example:3456/", "main", "plugin:app|version", 0},
        AccessCase{"not an address", "main", "plugin:app|version", 0},
        // The development address is remote, with the served-pages grants only.
        AccessCase{"http://localhost:3000/", "main", "plugin:dialog|open", 1},
        AccessCase{"http://localhost:3000/app?x#y", "main", "plugin:updater|check", 1},
        AccessCase{"http://localhost:3000/", "main", "plugin:shell|execute", 0},
        // The packaged start page: both capabilities.
        AccessCase{kPackaged, "main", "plugin:shell|execute", 1},
        AccessCase{kPackaged, "main", "plugin:shell|open", 2},
        AccessCase{kPackaged, "main", "plugin:window|title", 2},
        AccessCase{kPackaged, "main", "plugin:dialog|open", 1},
        AccessCase{kPackaged, "main", "plugin:process|exit", 1},
        // Windows other than "main" get nothing.
        AccessCase{kPackaged, "other", "plugin:shell|execute", 0},
        AccessCase{kPackaged, "Main", "plugin:window|title", 0},
        AccessCase{kServer, "other", "plugin:dialog|open", 0},
        AccessCase{kServer, "", "plugin:app|version", 0},
        // Commands without a key are refused everywhere.
        AccessCase{kPackaged, "main", "plugin:shell|spawn", 0},
        AccessCase{kPackaged, "main", "plugin:shell|kill", 0},
        AccessCase{kPackaged, "main", "plugin:shell|stdin_write", 0},
        AccessCase{kServer, "main", "plugin:shell|spawn", 0},
        AccessCase{kPackaged, "main", "plugin:updater|download", 0},
        AccessCase{kServer, "main", "plugin:updater|install", 0},
        AccessCase{kPackaged, "main", "plugin:window|close", 0},
        AccessCase{kServer, "main", "plugin:window|set_title", 0},
        AccessCase{kPackaged, "main", "plugin:webview|create_webview_window", 0},
        AccessCase{kServer, "main", "kill_server", 0}, AccessCase{kServer, "main", "", 0},
        // Keys compare byte for byte.
        AccessCase{kServer, "main", "plugin:Dialog|open", 0},
        AccessCase{kServer, "main", "plugin:dialog|OPEN", 0},
        AccessCase{kPackaged, "main", "PLUGIN:shell|execute", 0},
        AccessCase{kServer, "main", "plugin:dialog|open ", 0},
        // The dialog facility's confirm answer has no key.
        AccessCase{kPackaged, "main", "plugin:dialog|confirm", 0},
        AccessCase{kServer, "main", "plugin:dialog|confirm", 0},
        AccessCase{"http://localhost:3000/", "main", "plugin:dialog|confirm", 0}));

TEST(AccessCheck, WebviewLabelAloneDoesNotGrant) {
  const RuntimeAuthority authority(generated::build_manifest_map(),
                                   generated::build_resolved_grants());
  // Window "other" with "main" in the third slot is refused, while the swapped pair is allowed. So
  // the window label, not the third argument, has to match the grant's window glob.
  EXPECT_FALSE(authority.resolve_access("plugin:app|version", "other", "main", {true, {}}));
  EXPECT_TRUE(authority.resolve_access("plugin:app|version", "main", "other", {true, {}}));
  EXPECT_FALSE(authority.has_app_manifest());
  // These totals match the grant and manifest table tests, so both tests read the same generated
  // data.
  EXPECT_EQ(authority.manifests().size(), 14u);
  EXPECT_EQ(authority.grants().allowed.size(), 101u);
}

TEST(AccessCheck, SelectedGrantsAreTheMatchingOnes) {
  const RuntimeAuthority authority(generated::build_manifest_map(),
                                   generated::build_resolved_grants());
  const auto remote = authority.resolve_access("plugin:app|version", "main", "",
                                               {false, "http://localhost:3000/x"});
  ASSERT_TRUE(remote);
  EXPECT_EQ((*remote)[0]->origin.pattern_text, "http://localhost:3000/*");
  const auto packaged = authority.resolve_access("plugin:app|version", "main", "", {true, {}});
  ASSERT_TRUE(packaged);
  // For a packaged page, every selected grant is a packaged one; no remote grant slips in.
  for (const auto* grant : *packaged) EXPECT_TRUE(grant->origin.packaged);
}

TEST(AccessCheck, RefusalText) {
  EXPECT_EQ(oriel::acl::not_allowed_message("plugin:shell|execute"),
            "Command plugin:shell|execute not allowed by ACL");
  // The key appears exactly as given, with its case kept, even for a key that has no grant.
  EXPECT_EQ(oriel::acl::not_allowed_message("plugin:Dialog|open"),
            "Command plugin:Dialog|open not allowed by ACL");
}

}  // namespace
}  // namespace solvaren
