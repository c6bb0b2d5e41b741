// The compiled-in configuration, package information and application context.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "context/build_app_context.h"
#include "context/generated.h"
#include "context/unwrap.h"
#include "output_file.h"
#include "update_settings.h"

namespace {

// Every update endpoint must end in this path, whatever host the build uses.
constexpr std::string_view kReleaseSuffix = "/releases/solvaren/latest.json";

// Each test gets a configuration freshly built by the generated code.
class CompiledInConfig : public ::testing::Test {
 protected:
  oriel::Config config_ = solvaren::generated::build_config();
};

TEST_F(CompiledInConfig, Identity) {
  EXPECT_EQ(config_.product_name, "Solvaren");
  EXPECT_EQ(config_.version, "2.0.5");
  EXPECT_EQ(config_.identifier, "com.solvaren.app");
}

TEST_F(CompiledInConfig, TheOneWindow) {
  ASSERT_EQ(config_.app.windows.size(), 1u);
  const oriel::WindowConfig& window = config_.app.windows[0];
  EXPECT_EQ(window.title, "Solvaren");
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 800);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 600);
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.drag_drop_enabled);
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_TRUE(window.create);

  // Every other field keeps the shell's default.
  oriel::WindowConfig expected;
  expected.title = "Solvaren";
  expected.width = 1280;
  expected.height = 800;
  expected.min_width = 900;
  expected.min_height = 600;
  expected.center = true;
  expected.drag_drop_enabled = false;
  // `expected` never sets label, url or create. Equality therefore shows that "main", "index.html"
  // and true are the shell's own defaults.
  EXPECT_TRUE(window == expected);
  EXPECT_TRUE(window.resizable && window.maximizable && window.minimizable && window.closable);
  EXPECT_FALSE(window.max_width.has_value());
  EXPECT_FALSE(window.devtools.has_value());
}

TEST_F(CompiledInConfig, SecurityBuildAndBundle) {
  EXPECT_FALSE(config_.app.security.csp.has_value());
  EXPECT_FALSE(config_.app.security.dev_csp.has_value());
  EXPECT_FALSE(config_.app.security.global_script_interface);

  ASSERT_TRUE(config_.build.dev_url.has_value());
  EXPECT_EQ(config_.build.dev_url->href(), "http://localhost:3000/");
  ASSERT_TRUE(config_.build.frontend_dist.has_value());
  // 17 is the length of "../oriel-app/dist": 3 for "../", 9 for "oriel-app" and 5 for "/dist".
  EXPECT_EQ(config_.build.frontend_dist->size(), 17u);
  EXPECT_EQ(*config_.build.frontend_dist, "../oriel-app/dist");

  EXPECT_EQ(config_.bundle.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.ico"}));
  EXPECT_EQ(config_.bundle.webview_install.mode, oriel::WebviewInstallMode::kDownloadBootstrapper);
  EXPECT_FALSE(config_.bundle.webview_install.fixed_runtime_path.has_value());
}

TEST_F(CompiledInConfig, FacilitySettings) {
  // Exactly two facilities, shell and updater; dialog and process must not appear.
  EXPECT_EQ(config_.facilities.size(), 2u);
  EXPECT_EQ(config_.facilities.at("shell"), (oriel::Json{{"open", true}}));
  EXPECT_FALSE(config_.facilities.contains("dialog"));
  EXPECT_FALSE(config_.facilities.contains("process"));

  const oriel::Json& updater = config_.facilities.at("updater");
  ASSERT_TRUE(updater.is_object());
  EXPECT_EQ(updater.size(), 2u);
  ASSERT_TRUE(updater["endpoints"].is_array());
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  const std::string endpoint = updater["endpoints"][0].get<std::string>();
  EXPECT_EQ(endpoint, SOLVAREN_EXPECTED_ENDPOINT);
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with(kReleaseSuffix));
  const std::string pubkey = updater["pubkey"].get<std::string>();
  // When the build gives no expected key, the key is checked against the key file itself;
  // otherwise it must match the given text exactly.
  if (std::string_view(SOLVAREN_EXPECTED_PUBKEY).empty()) {
    // The default: the base64 of the whole key file in config/.
    auto file = solvaren::tools::read_file(SOLVAREN_UPDATE_PUB_FILE);
    ASSERT_TRUE(file);
    EXPECT_EQ(solvaren::tools::base64_decode(pubkey).value(), *file);
  } else {
    EXPECT_EQ(pubkey, SOLVAREN_EXPECTED_PUBKEY);
  }
}

TEST_F(CompiledInConfig, DefaultUpdateSettingsHaveTheirShape) {
  // The fixed sizes below hold only for the default endpoint and key, so builds with another
  // endpoint skip this test.
  if (std::string_view(SOLVAREN_EXPECTED_ENDPOINT) != SOLVAREN_DEFAULT_ENDPOINT) {
    GTEST_SKIP() << "built with another update endpoint";
  }
  const oriel::Json& updater = config_.facilities.at("updater");
  EXPECT_EQ(updater["endpoints"][0].get<std::string>().size(), 60u);
  const std::string pubkey = updater["pubkey"].get<std::string>();
  // 152 base64 characters hold 114 bytes: 38 groups of 4 characters, each group carrying 3 bytes.
  EXPECT_EQ(pubkey.size(), 152u);
  // A 114-byte minisign key file: a 56-character comment line, then the key line.
  const std::string file = solvaren::tools::base64_decode(pubkey).value();
  EXPECT_EQ(file.size(), 114u);
  EXPECT_EQ(file.find('\n'), 56u);
  EXPECT_TRUE(file.starts_with("untrusted comment: "));
  // The key line starts just after the newline at 56 and runs 56 characters, which decode to 56 /
  // 4 × 3 = 42 bytes. 57 + 56 = 113 leaves one last byte of the 114.
  EXPECT_EQ(solvaren::tools::base64_decode(file.substr(57, 56)).value().size(), 42u);
}

TEST(CompiledInPackage, Values) {
  // The version is split into numeric parts with no pre-release or build tag. Authors and
  // description are checked only by their length.
  const oriel::PackageInfo package = solvaren::generated::build_package_info();
  EXPECT_EQ(package.name, "Solvaren");
  EXPECT_EQ(package.version.major, 2u);
  EXPECT_EQ(package.version.minor, 0u);
  EXPECT_EQ(package.version.patch, 5u);
  EXPECT_TRUE(package.version.pre.empty());
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(package.version.to_string(), "2.0.5");
  EXPECT_EQ(package.authors.size(), 26u);
  EXPECT_EQ(package.description.size(), 27u);
  EXPECT_EQ(package.package_name, "solvaren");
}

TEST(DefaultWindowIcon, PixelsOfThePicture) {
  const oriel::Icon icon = solvaren::generated::default_window_icon();
  ASSERT_EQ(icon.width, 256u);
  ASSERT_EQ(icon.height, 256u);
  // 256 × 256 pixels × 4 bytes of RGBA = 262144.
  ASSERT_EQ(icon.rgba.size(), 262144u);
  // Pixel (x, y) starts at byte (y × 256 + x) × 4, so the centre (128, 128) starts at byte 131584.
  auto pixel = [&](uint32_t x, uint32_t y) { return icon.rgba.subspan((y * 256 + x) * 4, 4); };
  auto is = [](std::span<const uint8_t> p, uint8_t r, uint8_t g, uint8_t b) {
    return p[0] == r && p[1] == g && p[2] == b && p[3] == 255;
  };

  // Every fourth byte from index 3 is alpha, so this requires the whole picture to be opaque.
  for (size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << i / 4;
  for (auto [x, y] : {std::pair{0u, 0u}, {255u, 0u}, {0u, 255u}, {255u, 255u}}) {
    EXPECT_TRUE(is(pixel(x, y), 255, 255, 255)) << x << "," << y;
  }
  EXPECT_TRUE(is(pixel(128, 128), 8, 115, 197));

  // Everything outside columns 27-233 and rows 42-225 is white; the drawing reaches near
  // both ends in each direction.
  uint32_t left = 256, right = 0, top = 256, bottom = 0;
  // left and top start at 256 and right and bottom at 0, so any non-white pixel moves them. An
  // all-white picture would leave left at 256 and fail the first bound check.
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      if (is(pixel(x, y), 255, 255, 255)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_GE(left, 27u);
  EXPECT_LE(right, 233u);
  EXPECT_GE(top, 42u);
  EXPECT_LE(bottom, 225u);
  EXPECT_LT(left, 40u);
  EXPECT_GT(right, 220u);
  EXPECT_LT(top, 55u);
  EXPECT_GT(bottom, 215u);
}

TEST(AppContext, AssembledFromTheConstants) {
  // The context is assembled from the generated asset table. Its config and package must equal
  // freshly built ones.
  const oriel::Context context = solvaren::build_app_context(solvaren::generated::kAssetTable);
  EXPECT_TRUE(context.config == solvaren::generated::build_config());
  EXPECT_TRUE(context.package_info == solvaren::generated::build_package_info());
  ASSERT_TRUE(context.assets);
  EXPECT_TRUE(context.assets->get("/index.html").has_value());
  ASSERT_TRUE(context.default_window_icon.has_value());
  // The icon refers to the constant pixels; it is not a copy.
  EXPECT_EQ(context.default_window_icon->rgba.data(),
            solvaren::generated::default_window_icon().rgba.data());
  // This build sets no app icon, no global interface scripts and no app manifest.
  EXPECT_FALSE(context.app_icon.has_value());
  EXPECT_FALSE(context.global_interface_scripts.has_value());
  ASSERT_TRUE(context.authority);
  EXPECT_FALSE(context.authority->has_app_manifest());
}

// The two builds are compared part by part. Assets are compared entry by entry in iteration order,
// with their bytes compared by ranges::equal.
TEST(AppContext, TwoBuildsAreEqualApartFromHashSeeds) {
  const oriel::Context a = solvaren::build_app_context(solvaren::generated::kAssetTable);
  const oriel::Context b = solvaren::build_app_context(solvaren::generated::kAssetTable);
  EXPECT_TRUE(a.config == b.config);
  EXPECT_TRUE(a.package_info == b.package_info);
  EXPECT_TRUE(a.default_window_icon == b.default_window_icon);
  EXPECT_EQ(a.app_icon.has_value(), b.app_icon.has_value());
  EXPECT_EQ(a.global_interface_scripts, b.global_interface_scripts);
  const auto entries_a = a.assets->iter(), entries_b = b.assets->iter();
  ASSERT_EQ(entries_a.size(), entries_b.size());
  for (size_t i = 0; i < entries_a.size(); ++i) {
    EXPECT_EQ(entries_a[i].first, entries_b[i].first);
    EXPECT_TRUE(std::ranges::equal(entries_a[i].second, entries_b[i].second));
  }
  EXPECT_EQ(a.assets->get("/index.html"), b.assets->get("/index.html"));

  const auto& grants_a = a.authority->grants();
  const auto& grants_b = b.authority->grants();
  EXPECT_EQ(grants_a.has_app_manifest, grants_b.has_app_manifest);
  // Collects keys in the map's iteration order, so the comparisons below also require both builds
  // to iterate in the same order.
  auto keys = [](const auto& map) {
    std::vector<std::string> out;
    for (const auto& entry : map) out.push_back(entry.first);
    return out;
  };
  EXPECT_EQ(keys(grants_a.allowed), keys(grants_b.allowed));
  EXPECT_EQ(keys(grants_a.denied), keys(grants_b.denied));
  EXPECT_EQ(keys(a.authority->manifests()), keys(b.authority->manifests()));
}

TEST(Unwrap, AFailedParseIsAPanicWithTheErrorInDebugForm) {
  try {
    // The error holds a quote and a newline. The panic message shows the error as a quoted string
    // with both escaped, after "unexpected error value: ".
    solvaren::unwrap(oriel::Expected<int>(oriel::fail("bad \"x\"\n")));
    FAIL() << "no panic";
  } catch (const oriel::PanicUnwind& panic) {
    EXPECT_EQ(panic.message, "unexpected error value: \"bad \\\"x\\\"\\n\"");
  }
  // A value that is present passes straight through unwrap.
  EXPECT_EQ(solvaren::unwrap(oriel::Expected<int>(7)), 7);
}

}  // namespace
