/*
 * Tests a bridge whose messages carry a string `key` next to `command` and `args`; a message
 * without a string key is refused. make_bridge_key gives a new 64-character key on each call.
 * bridge_script embeds that key as a quoted literal together with the messageHandlers name it
 * posts through. In this bridge, bridge_answer returns the answer text directly.
 */
#include "core/bridge_script.h"

#include <gtest/gtest.h>

namespace oriel::detail {
namespace {

TEST(BridgeMessage, ParsesWellFormedMessages) {
  auto message = parse_bridge_message(
      R"({"key":"k1","command":"plugin:dialog|open","args":{"multiple":true}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->key, "k1");
  EXPECT_EQ(message->command, "plugin:dialog|open");
  EXPECT_EQ(message->args, (Json{{"multiple", true}}));

  for (const char* no_args :
       {R"({"key":"k","command":"c"})", R"({"key":"k","command":"c","args":null})"}) {
    auto parsed = parse_bridge_message(no_args);
    ASSERT_TRUE(parsed) << no_args;
    EXPECT_EQ(parsed->args, Json::object()) << no_args;
  }
}

TEST(BridgeMessage, RefusesMalformedMessages) {
  // A missing key and a missing command are each refused. So are a key that is not a string, a
  // command that is not a string, args that are neither an object nor null, and cut-off text.
  for (const char* text : {"", "not json", "[]", "42", R"({"command":"c"})", R"({"key":"k"})",
                           R"({"key":1,"command":"c"})", R"({"key":"k","command":["c"]})",
                           R"({"key":"k","command":"c","args":[1]})",
                           R"({"key":"k","command":"c","args":"text"})", "{\"key\":\"k\",\"comm"}) {
    EXPECT_FALSE(parse_bridge_message(text)) << text;
  }
}

TEST(BridgeMessage, AnswersCarryOutcomeAndValue) {
  EXPECT_EQ(Json::parse(bridge_answer(true, Json{{"a", 1}})),
            (Json{{"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(Json::parse(bridge_answer(false, "Command x not allowed by ACL")),
            (Json{{"ok", false}, {"value", "Command x not allowed by ACL"}}));
  // Text that is not UTF-8 still gives a parseable answer.
  EXPECT_NO_THROW(Json::parse(bridge_answer(true, std::string("\xff\xfe"))));
}

TEST(BridgeScript, EmbedsTheKeyAndHandlerAsLiterals) {
  // Two calls give different keys, so separate bridge scripts do not share a key.
  std::string key = make_bridge_key();
  EXPECT_EQ(key.size(), 64u);
  EXPECT_NE(key, make_bridge_key());
  std::string script = bridge_script(key);
  // The key must appear in double quotes, as a string literal in the script.
  EXPECT_NE(script.find("\"" + key + "\""), std::string::npos);
  EXPECT_NE(script.find("messageHandlers"), std::string::npos);
  EXPECT_NE(script.find("__oriel__"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "every placeholder is filled";
}

TEST(BridgeScript, EventScriptQuotesItsValues) {
  std::string script = event_dispatch_script("a\"b</script>", Json{{"x", "'"}});
  // The double quote in the name must appear escaped inside the quoted string. The single quote in
  // the payload appears unescaped.
  EXPECT_NE(script.find(R"("a\"b</script>")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"({"x":"'"})"), std::string::npos) << script;
}

}  // namespace
}  // namespace oriel::detail
