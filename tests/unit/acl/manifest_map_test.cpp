// The compiled-in permission manifests.
#include <gtest/gtest.h>

#include <set>

#include "context/generated.h"

namespace solvaren {
namespace {

using oriel::acl::ManifestMap;

class ManifestMapTest : public testing::Test {
 protected:
  // Each test gets its own map, built fresh from the generated data.
  const ManifestMap map_ = generated::build_manifest_map();

  // The command keys that a manifest's default set reaches, in order.
  void expand(const std::string& manifest_key, std::vector<std::string>& keys) const {
    // A member that contains a colon names another manifest's default set: the text before the
    // last colon ("core:path" in "core:path:default") is expanded recursively, in set order. Any
    // other member is a permission of this manifest. Each of its allowed commands becomes
    // "plugin:<area>|<command>", with "core:" removed from the area, so "core:app" plus "version"
    // gives "plugin:app|version". Duplicates are kept.
    const auto& manifest = map_.at(manifest_key);
    for (const std::string& member : manifest.default_set->permissions) {
      const size_t colon = member.rfind(':');
      if (colon != std::string::npos) {
        // Inside this void helper, a fatal failure returns only from the current expand call, not
        // from the whole test.
        ASSERT_EQ(member.substr(colon + 1), "default");
        expand(member.substr(0, colon), keys);
        continue;
      }
      const auto& permission = manifest.permissions.at(member);
      const std::string area =
          manifest_key.rfind("core:", 0) == 0 ? manifest_key.substr(5) : manifest_key;
      for (const auto& command : permission.commands_allow) {
        keys.push_back("plugin:" + area + "|" + command);
      }
    }
  }
};

TEST_F(ManifestMapTest, HoldsTheFourteenKeysInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : map_) keys.push_back(key);
  // "core" sorts before "core:app" because a prefix orders first byte by byte.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                      "core:path", "core:resources", "core:tray", "core:webview",
                                      "core:window", "dialog", "process", "shell", "updater"}));
}

TEST_F(ManifestMapTest, CountsPerManifest) {
  // Each pair is the number of permissions, then the size of the default set.
  const std::map<std::string, std::pair<size_t, size_t>> expected = {
      // key: permissions, default-set members
      {"core", {0, 9}},           {"core:app", {30, 8}},   {"core:event", {8, 4}},
      {"core:image", {10, 5}},    {"core:menu", {44, 22}}, {"core:path", {16, 8}},
      {"core:resources", {2, 1}}, {"core:tray", {24, 12}}, {"core:webview", {36, 4}},
      {"core:window", {156, 28}}, {"dialog", {10, 3}},     {"process", {4, 2}},
      {"shell", {10, 1}},         {"updater", {8, 4}},
  };
  size_t permissions = 0;
  std::set<std::string> commands;
  for (const auto& [key, manifest] : map_) {
    ASSERT_TRUE(expected.count(key)) << key;
    EXPECT_EQ(manifest.permissions.size(), expected.at(key).first) << key;
    ASSERT_TRUE(manifest.default_set) << key;
    EXPECT_EQ(manifest.default_set->permissions.size(), expected.at(key).second) << key;
    permissions += manifest.permissions.size();
    for (const auto& [id, permission] : manifest.permissions) {
      // Commands are gathered as "key|command" in a set, so a command named by both an allow- and
      // a deny- permission counts once toward the 177.
      for (const auto& command : permission.commands_allow) commands.insert(key + "|" + command);
      for (const auto& command : permission.commands_deny) commands.insert(key + "|" + command);
    }
  }
  // The sum of the first numbers above: 0+30+8+10+44+16+2+24+36+156+10+4+10+8 = 358.
  EXPECT_EQ(permissions, 358u);
  EXPECT_EQ(commands.size(), 177u);
}

TEST_F(ManifestMapTest, PermissionsFollowTheNamingRule) {
  for (const auto& [key, manifest] : map_) {
    EXPECT_TRUE(manifest.permission_sets.empty()) << key;
    EXPECT_FALSE(manifest.global_scope_schema) << key;
    EXPECT_EQ(manifest.default_set->identifier, "default") << key;
    EXPECT_EQ(manifest.default_set->description, "") << key;
    bool seen_deny = false;
    for (const auto& [id, permission] : manifest.permissions) {
      EXPECT_EQ(permission.identifier, id);
      EXPECT_FALSE(permission.description);
      EXPECT_FALSE(permission.scope_allow);
      EXPECT_FALSE(permission.scope_deny);
      EXPECT_FALSE(permission.platforms);
      EXPECT_FALSE(permission.version);
      const bool allow = id.rfind("allow-", 0) == 0;
      ASSERT_TRUE(allow || id.rfind("deny-", 0) == 0) << id;
      // Once a deny- permission has been seen in iteration order, any later allow- permission
      // fails the test.
      EXPECT_FALSE(allow && seen_deny) << key << ": " << id << " after a deny- permission";
      seen_deny = seen_deny || !allow;
      const auto& list = allow ? permission.commands_allow : permission.commands_deny;
      const auto& other = allow ? permission.commands_deny : permission.commands_allow;
      // Each permission names exactly one command, on the side its prefix says, and nothing on the
      // other side.
      ASSERT_EQ(list.size(), 1u) << id;
      EXPECT_TRUE(other.empty()) << id;
      std::string hyphenated = list[0];
      // Underscores become hyphens, so "oriel_version" must appear as "allow-oriel-version".
      for (char& c : hyphenated) c = c == '_' ? '-' : c;
      // Dialog's ask and confirm permissions are exempt, because their command is "message" rather
      // than their own name.
      if (key != "dialog" ||
          (id.find("ask") == std::string::npos && id.find("confirm") == std::string::npos)) {
        EXPECT_EQ(id, (allow ? "allow-" : "deny-") + hyphenated);
      }
    }
  }
  const auto& app = map_.at("core:app").permissions;
  // allow-app-hide is the first entry in the permissions' iteration order.
  EXPECT_EQ(app.begin()->first, "allow-app-hide");
  EXPECT_TRUE(app.count("allow-oriel-version"));
  EXPECT_EQ(app.at("allow-oriel-version").commands_allow,
            std::vector<std::string>{"oriel_version"});
}

TEST_F(ManifestMapTest, DialogHasFourPermissionsOfNoCommandOfTheirOwn) {
  const auto& dialog = map_.at("dialog").permissions;
  EXPECT_EQ(dialog.size(), 10u);
  for (const char* id : {"allow-ask", "allow-confirm"}) {
    EXPECT_EQ(dialog.at(id).commands_allow, std::vector<std::string>{"message"}) << id;
    EXPECT_TRUE(dialog.at(id).commands_deny.empty());
  }
  for (const char* id : {"deny-ask", "deny-confirm"}) {
    EXPECT_EQ(dialog.at(id).commands_deny, std::vector<std::string>{"message"}) << id;
    EXPECT_TRUE(dialog.at(id).commands_allow.empty());
  }
  EXPECT_EQ(map_.at("dialog").default_set->permissions,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
}

TEST_F(ManifestMapTest, DefaultSetsKeepTheirStoredOrder) {
  EXPECT_EQ(map_.at("updater").default_set->permissions,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  EXPECT_EQ(map_.at("shell").default_set->permissions, std::vector<std::string>{"allow-open"});
  // The umbrella set holds only references to other manifests' default sets, and core itself has
  // no permissions.
  EXPECT_EQ(map_.at("core").default_set->permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(
      map_.at("core:app").default_set->permissions,
      (std::vector<std::string>{"allow-version", "allow-name", "allow-oriel-version",
                                "allow-identifier", "allow-bundle-type", "allow-register-listener",
                                "allow-remove-listener", "allow-supports-multiple-windows"}));
  EXPECT_TRUE(map_.at("core").permissions.empty());
}

TEST_F(ManifestMapTest, UmbrellaSetReachesNinetyTwoDistinctKeys) {
  std::vector<std::string> keys;
  expand("core", keys);
  // Every key the expansion reaches is distinct, so the list and the set are both 92 long. The
  // first key comes from core:path, the first member, and the last from core:tray, the last
  // member.
  EXPECT_EQ(keys.size(), 92u);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 92u);
  EXPECT_EQ(keys.front(), "plugin:path|resolve_directory");
  EXPECT_EQ(keys.back(), "plugin:tray|set_show_menu_on_left_click");
}

}  // namespace
}  // namespace solvaren
