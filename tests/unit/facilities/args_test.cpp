/*
 * Checks args::Reader, which reads typed values from a command's JSON arguments and yields either
 * the value or an error naming the key and the command. Errors use only the part of the command
 * after `|`, so plugin:shell|open is reported as open. A null value counts as missing. The
 * optional readers give an empty or default value for absent or null keys but fail on a wrong
 * type. Integer reads accept whole-valued floats and refuse fractions.
 */
#include "commands/args.h"

#include <gtest/gtest.h>

namespace oriel {
namespace {

TEST(ArgsReader, ErrorsNameTheArgumentAndTheShortCommand) {
  const Json args = {{"path", 1}};
  args::Reader in("plugin:shell|open", args);
  auto path = in.string("path");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), "invalid args `path` for command `open`: expected a string");
}

TEST(ArgsReader, TypesAreChecked) {
  const Json args = {{"text", "a"},       {"flag", true},       {"whole", 3},
                     {"float", 2.0},      {"fraction", 2.5},    {"list", {"a", "b"}},
                     {"mixed", {"a", 1}}, {"nothing", nullptr}, {"big", 18446744073709551615ull}};
  args::Reader in("cmd", args);
  EXPECT_EQ(*in.string("text"), "a");
  EXPECT_FALSE(in.string("flag"));
  EXPECT_FALSE(in.string("nothing"));  // null counts as missing
  // optional_string succeeds with an empty value here, so the inner value, not the result, is
  // tested false.
  EXPECT_FALSE(*in.optional_string("nothing"));
  EXPECT_FALSE(*in.optional_string("absent"));
  EXPECT_FALSE(in.optional_string("whole"));
  EXPECT_TRUE(*in.optional_bool("flag", false));
  EXPECT_TRUE(*in.optional_bool("absent", true));
  EXPECT_FALSE(in.optional_bool("text", false));
  EXPECT_EQ(*in.integer("whole"), 3);
  // 2.0 has no fraction, so it reads as the integer 2, while 2.5 below is refused.
  EXPECT_EQ(*in.integer("float"), 2);
  EXPECT_FALSE(in.integer("fraction"));
  // The largest unsigned 64-bit value is refused as an integer.
  EXPECT_FALSE(in.integer("big"));
  EXPECT_FALSE(in.integer("text"));
  EXPECT_DOUBLE_EQ(*in.number("fraction"), 2.5);
  EXPECT_FALSE(in.number("text"));
  EXPECT_EQ(*in.string_list("list"), (std::vector<std::string>{"a", "b"}));
  // A list must hold only strings: one number in it fails the whole read.
  EXPECT_FALSE(in.string_list("mixed"));
  EXPECT_FALSE(in.string_list("text"));
  EXPECT_TRUE(in.any("absent").is_null());
}

TEST(ArgsReader, MissingKeysAreNamed) {
  const Json args = Json::object();
  args::Reader in("exit", args);
  auto code = in.integer("code");
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error(), "invalid args `code` for command `exit`: missing required key `code`");
}

TEST(ArgsReader, NonObjectArgumentsAreRefused) {
  const Json array = Json::array(), number = 3, object = Json::object(), text = "x";
  // Only an object is accepted as an argument set; object() refuses arrays and numbers.
  EXPECT_FALSE(args::Reader("open", array).object());
  EXPECT_FALSE(args::Reader("open", number).object());
  EXPECT_TRUE(args::Reader("open", object).object());
  // Reading keys of a non-object finds nothing and does not throw.
  EXPECT_FALSE(args::Reader("open", text).string("path"));
}

}  // namespace
}  // namespace oriel
