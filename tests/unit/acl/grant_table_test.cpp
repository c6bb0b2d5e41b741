// The compiled-in grant table.
#include <gtest/gtest.h>

#include "context/generated.h"
#include "context/unwrap.h"

namespace solvaren {
namespace {

using oriel::acl::Grant;

// "packaged" for a packaged-pages grant, else the remote pattern.
std::vector<std::string> describe(const std::vector<Grant>& grants) {
  std::vector<std::string> out;
  for (const Grant& grant : grants) {
    // Packaged grants carry no pattern text, so they are named "packaged". List order is kept, so
    // the shapes below compare position by position.
    out.push_back(grant.origin.packaged ? "packaged" : grant.origin.pattern_text);
  }
  return out;
}

TEST(GrantTableTest, HoldsOneHundredAndOneKeysOfThreeKinds) {
  const auto grants = generated::build_resolved_grants();
  EXPECT_EQ(grants.allowed.size(), 101u);
  EXPECT_TRUE(grants.denied.empty());
  EXPECT_TRUE(grants.command_scopes.empty());
  EXPECT_TRUE(grants.global_scopes.empty());
  EXPECT_FALSE(grants.has_app_manifest);

  // The "both" shape is two packaged grants followed by the two remote patterns. Its count of 93,
  // plus 7 served and 1 packaged, makes the 101 keys.
  const std::vector<std::string> both = {"packaged", "packaged", "http://localhost:3456/*",
                                         "http://localhost:3000/*"};
  const std::vector<std::string> served = {"packaged", "http://localhost:3456/*",
                                           "http://localhost:3000/*"};
  const std::vector<std::string> packaged_only = {"packaged"};
  std::map<std::string, int> kinds;
  std::string previous;
  for (const auto& [key, list] : grants.allowed) {
    // Checking that each key is strictly greater than the one before proves the keys come in
    // ascending byte order with no duplicates.
    EXPECT_LT(previous, key);
    previous = key;
    const auto shape = describe(list);
    if (shape == both) {
      ++kinds["both"];
    } else if (shape == served) {
      ++kinds["served"];
    } else if (shape == packaged_only) {
      ++kinds["packaged"];
    } else {
      ADD_FAILURE() << key << " has an unexpected grant list";
    }
    for (const Grant& grant : list) {
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].pattern(), "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope_id);
      // A grant is packaged exactly when it has no compiled matcher.
      EXPECT_EQ(grant.origin.packaged, grant.origin.pattern == nullptr);
    }
  }
  EXPECT_EQ(kinds["both"], 93);
  EXPECT_EQ(kinds["served"], 7);
  EXPECT_EQ(kinds["packaged"], 1);
  EXPECT_EQ(describe(grants.allowed.at("plugin:shell|execute")), packaged_only);
  for (const char* key :
       {"plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save", "plugin:process|exit",
        "plugin:process|restart", "plugin:updater|check", "plugin:updater|download_and_install"}) {
    EXPECT_EQ(describe(grants.allowed.at(key)), served) << key;
  }
  EXPECT_EQ(describe(grants.allowed.at("plugin:shell|open")), both);
  EXPECT_EQ(describe(grants.allowed.at("plugin:app|oriel_version")), both);
}

TEST(GrantTableTest, GrantsWithTheSamePatternShareOneCompiledMatcher) {
  const auto grants = generated::build_resolved_grants();
  const auto& first = grants.allowed.at("plugin:app|name");
  const auto& second = grants.allowed.at("plugin:window|title");
  // In the "both" shape, index 2 is the localhost:3456 grant and index 3 the localhost:3000 grant.
  // Pointer equality shows that a pattern is compiled once and shared across keys.
  EXPECT_EQ(first[2].origin.pattern, second[2].origin.pattern);
  EXPECT_NE(first[2].origin.pattern, first[3].origin.pattern);
}

}  // namespace
}  // namespace solvaren

namespace solvaren {
namespace {

// A grant pattern that does not parse ends the context build the way every constant does.
TEST(GrantTableTest, UnparsablePatternIsAPanicWithTheErrorInDebugForm) {
  try {
    (void)unwrap(oriel::compile_grant_pattern("http://exa mple.com/*"));
    FAIL() << "no panic";
  } catch (const oriel::PanicUnwind& panic) {
    // rfind with position 0 checks that the message starts with the prefix. The error follows in
    // quoted form, so its inner quotes appear escaped as \".
    EXPECT_EQ(panic.message.rfind("unexpected error value: \"", 0), 0u) << panic.message;
    EXPECT_NE(panic.message.find("invalid hostname \\\"exa mple.com\\\""), std::string::npos)
        << panic.message;
  }
}

}  // namespace
}  // namespace solvaren
