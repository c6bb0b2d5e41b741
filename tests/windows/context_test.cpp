// The compiled-in application context as the Windows program builds it: the start page comes
// out of its Brotli data whole, and the window record and the icon are the configured ones.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "context/build_app_context.h"
#include "context/generated.h"

namespace solvaren {
namespace {

TEST(WindowsContext, TheStartPageDecompressesToTheConfiguredPage) {
  const oriel::Context context = build_app_context(generated::kAssetTable);
  ASSERT_NE(context.assets, nullptr);
  const auto page = context.assets->get("/index.html");
  ASSERT_TRUE(page.has_value());
  std::ifstream source(SOLVAREN_START_PAGE, std::ios::binary);
  ASSERT_TRUE(source.good()) << SOLVAREN_START_PAGE;
  const std::string expected{std::istreambuf_iterator<char>(source),
                             std::istreambuf_iterator<char>()};
  EXPECT_EQ(std::string(page->begin(), page->end()), expected);
  EXPECT_FALSE(context.assets->get("/missing.html").has_value());
}

TEST(WindowsContext, HoldsTheMainWindowAndTheDefaultIcon) {
  const oriel::Context context = build_app_context(generated::kAssetTable);
  ASSERT_EQ(context.config.app.windows.size(), 1u);
  const oriel::WindowConfig& window = context.config.app.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Solvaren");
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 800);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 600);
  EXPECT_TRUE(window.center);
  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->width, 256u);
  EXPECT_EQ(context.default_window_icon->height, 256u);
  EXPECT_EQ(context.default_window_icon->rgba.size(), 262144u);
}

}  // namespace
}  // namespace solvaren
