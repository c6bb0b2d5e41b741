// The command bridge's access decision over the real application context: the origin the
// bridge computes for a page address, checked by the runtime authority that build_app_context
// places in the context. The start page cannot run a script of a test's choosing in the real
// program, so its side of the decision is shown here.
#include <gtest/gtest.h>

#include "context/build_app_context.h"
#include "context/generated.h"
#include "core/dispatch.h"
#include "core/packaged_pages.h"

namespace solvaren {
namespace {

class BridgeAccessTest : public testing::Test {
 protected:
  bool may_call(std::string_view key, std::string_view page, std::string_view window = "main") {
    return check_(key, window, window, oriel::acl::page_origin_of(page));
  }

  oriel::Context context_ = build_app_context(generated::kAssetTable);
  oriel::detail::AccessCheck check_ = oriel::detail::access_check_of(context_.authority.get());
  const std::string start_page_ = oriel::detail::resolve_window_url("index.html");
};

TEST_F(BridgeAccessTest, StartPagePassesTheCheckForExecute) {
  EXPECT_EQ(start_page_, "oriel://localhost/index.html");
  EXPECT_TRUE(may_call("plugin:shell|execute", start_page_));
  EXPECT_TRUE(may_call("plugin:dialog|open", start_page_));
  EXPECT_TRUE(may_call("plugin:window|title", start_page_));
  EXPECT_FALSE(may_call("plugin:shell|spawn", start_page_));
  EXPECT_FALSE(may_call("plugin:shell|execute", start_page_, "other"));
}

TEST_F(BridgeAccessTest, ServedPagesAndOtherOrigins) {
  EXPECT_TRUE(may_call("plugin:dialog|open", "http://localhost:3456/"));
  EXPECT_TRUE(may_call("plugin:updater|download_and_install", "http://localhost:3456/a?b#c"));
  EXPECT_FALSE(may_call("plugin:shell|execute", "http://localhost:3456/"));
  EXPECT_FALSE(may_call("plugin:app|version", "http://127.0.0.1:3456/"));
  EXPECT_FALSE(may_call("plugin:app|version", "https://localhost:3456/"));
  EXPECT_FALSE(may_call("plugin:app|version", "http://localhost:3457/"));
  EXPECT_TRUE(may_call("plugin:app|version", "http://localhost:3000/"));
  // Look-alikes of the packaged origin are remote pages without a grant.
  EXPECT_FALSE(may_call("plugin:shell|execute", "oriel://localhost.evil/index.html"));
  EXPECT_FALSE(may_call("plugin:app|version", "oriel://localhost:1/index.html"));
}

TEST_F(BridgeAccessTest, ContextCarriesTheAuthority) {
  ASSERT_NE(context_.authority, nullptr);
  EXPECT_FALSE(context_.authority->has_app_manifest());
  EXPECT_EQ(context_.authority->manifests().size(), 14u);
  EXPECT_EQ(context_.authority->grants().allowed.size(), 101u);
}

}  // namespace
}  // namespace solvaren
