#include "bridge/bridge_scripts.h"

#include <gtest/gtest.h>

namespace oriel::detail {
namespace {

bool has(const std::string& script, std::string_view part) {
  return script.find(part) != std::string::npos;
}

TEST(BridgeScripts, OnlyTheWorldScriptTalksToTheNativeHandler) {
  const std::string world = bridge_world_script();
  const std::string page = bridge_page_script();
  EXPECT_TRUE(has(world, "messageHandlers"));
  EXPECT_TRUE(has(world, R"(handlers["oriel"])"));
  EXPECT_FALSE(has(page, "messageHandlers"));
  EXPECT_FALSE(has(page, "webkit"));
  // They meet through the two document events, named alike on both sides.
  for (const std::string& script : {world, page}) {
    EXPECT_TRUE(has(script, R"("oriel:invoke")")) << script;
    EXPECT_TRUE(has(script, R"("oriel:answer")")) << script;
    EXPECT_FALSE(has(script, "@")) << "every placeholder is filled";
  }
  EXPECT_TRUE(has(page, "__oriel__"));
  EXPECT_TRUE(has(page, R"("oriel:event")"));
}

TEST(BridgeScripts, EventScriptQuotesItsValues) {
  std::string script = event_dispatch_script("a\"b</script>", Json{{"x", "'"}});
  EXPECT_TRUE(has(script, R"("a\"b</script>")")) << script;
  EXPECT_TRUE(has(script, R"({"x":"'"})")) << script;
}

}  // namespace
}  // namespace oriel::detail
