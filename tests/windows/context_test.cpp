// The compiled-in application context as the Windows program builds it: the start page comes
// out of its Brotli data whole (the decoder is built from Brotli's sources for Windows).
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

}  // namespace
}  // namespace solvaren
