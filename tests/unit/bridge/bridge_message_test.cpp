/*
 * Tests how a page's command message is parsed into `command` and `args`, how malformed or
 * over-nested messages are refused, and what text the answers carry. A message needs a string
 * `command`; `args` may be left out or null, but otherwise it must be an object. Each kind of
 * refusal has a fixed error text, which the tests compare exactly.
 */
#include "bridge/bridge_message.h"

#include <gtest/gtest.h>

namespace oriel::detail {
namespace {

TEST(BridgeMessage, ParsesWellFormedMessages) {
  auto message =
      parse_bridge_message(R"({"command":"plugin:dialog|open","args":{"multiple":true}})");
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(message->command, "plugin:dialog|open");
  EXPECT_EQ(message->args, (Json{{"multiple", true}}));

  // A missing `args` and a null `args` both become an empty object.
  for (const char* no_args : {R"({"command":"c"})", R"({"command":"c","args":null})"}) {
    auto parsed = parse_bridge_message(no_args);
    ASSERT_TRUE(parsed) << no_args;
    EXPECT_EQ(parsed->args, Json::object()) << no_args;
  }
  // Anything else the message holds is not looked at.
  auto extra = parse_bridge_message(R"({"key":"k","command":"c","args":{}})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->command, "c");
}

// Each text breaks one rule: it is not JSON, not an object, has no string command, has args that
// are neither an object nor null, or is cut off. All of them give the same error.
TEST(BridgeMessage, RefusesMalformedMessages) {
  for (const char* text :
       {"", "not json", "[]", "42", R"({"args":{}})", R"({"command":1})", R"({"command":["c"]})",
        R"({"command":"c","args":[1]})", R"({"command":"c","args":"text"})", "{\"comm"}) {
    auto parsed = parse_bridge_message(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), "malformed command message") << text;
  }
}

TEST(BridgeMessage, DeepMessagesAreRefusedWithTheBound) {
  const std::string too_deep = "command message refused: arrays and objects nested deeper than " +
                               std::to_string(kMaxMessageDepth) + " levels";
  // For depth 5 the payload is "[[[]]]": three arrays inside the message object and `args`.
  auto message_of_depth = [](size_t depth) {
    // The message object and `args` are two levels; the payload holds the rest.
    return R"({"command":"plugin:event|emit","args":{"event":"e","payload":)" +
           std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}}";
  };
  EXPECT_TRUE(parse_bridge_message(message_of_depth(kMaxMessageDepth)));
  // One level over the bound is refused in the same way as a million levels, and the error names
  // the bound.
  for (size_t depth : {kMaxMessageDepth + 1, size_t{1'000}, size_t{1'000'000}}) {
    auto parsed = parse_bridge_message(message_of_depth(depth));
    ASSERT_FALSE(parsed) << depth;
    EXPECT_EQ(parsed.error(), too_deep) << depth;
  }
}

TEST(BridgeMessage, AnswersCarryOutcomeAndValue) {
  struct Case {
    bool ok;
    Json value;
  };
  // The false, empty and empty-array values show that only null is special. Even null is special
  // only on success: the failure with null still produces text.
  const Case cases[] = {{true, Json{{"a", 1}}},
                        {false, "Command x not allowed by ACL"},
                        {false, nullptr},
                        {true, Json::array()},
                        {true, ""},
                        {true, false}};
  for (const Case& c : cases) {
    // bridge_answer gives optional text. It is parsed back and compared with an object holding
    // `ok` and `value`.
    auto text = bridge_answer(c.ok, c.value);
    ASSERT_TRUE(text) << c.value;
    EXPECT_EQ(Json::parse(*text), (Json{{"ok", c.ok}, {"value", c.value}}));
  }
  // A success with the value null goes back without any text.
  EXPECT_FALSE(bridge_answer(true, nullptr));
  // Text that is not UTF-8 still gives a parseable answer.
  EXPECT_NO_THROW(Json::parse(*bridge_answer(true, std::string("\xff\xfe"))));
}

}  // namespace
}  // namespace oriel::detail
