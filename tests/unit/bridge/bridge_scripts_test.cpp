/*
 * Checks the text of the injected scripts. The bridge script is a function expression taking the
 * native sender `post`, has every placeholder filled and names no message handler. The event
 * script embeds its name and payload as quoted JSON.
 */
#include "bridge/bridge_scripts.h"

#include <gtest/gtest.h>

namespace oriel::detail {
namespace {

bool has(const std::string& script, std::string_view part) {
  return script.find(part) != std::string::npos;
}

TEST(BridgeScripts, TheBridgeScriptIsAFunctionOfTheNativeSender) {
  const std::string script = bridge_script();
  // rfind starting at position 0 can only match at the start, so this is a prefix check.
  EXPECT_EQ(script.rfind("(function (post) {", 0), 0u) << script;
  EXPECT_TRUE(script.ends_with("})\n")) << script;
  EXPECT_FALSE(has(script, "messageHandlers")) << "no handler a frame could post to";
  EXPECT_FALSE(has(script, "@")) << "every placeholder is filled";
  EXPECT_TRUE(has(script, "__oriel__"));
  EXPECT_TRUE(has(script, R"("oriel:event")"));
}

TEST(BridgeScripts, EventScriptQuotesItsValues) {
  // The name holds a double quote and "</script>", and the check expects the quote escaped as in a
  // JSON string.
  std::string script = event_dispatch_script("a\"b</script>", Json{{"x", "'"}});
  EXPECT_TRUE(has(script, R"("a\"b</script>")")) << script;
  EXPECT_TRUE(has(script, R"({"x":"'"})")) << script;
}

}  // namespace
}  // namespace oriel::detail
