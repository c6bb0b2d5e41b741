/*
 * Checks parse_bounded_json against the unbounded Json::parse. Accepted text must give the same
 * value, malformed text is refused as kMalformed, and nesting past the given bound is refused as
 * kTooDeep. Depth counts only arrays and objects, so a scalar has depth 0 and "[]" has depth 1.
 * The helpers build text of an exact depth, so each bound can be tested at its edge.
 */
#include "bridge/bounded_json.h"

#include <gtest/gtest.h>

namespace oriel {
namespace {

// Wraps `inside` in `depth` arrays, so its depth is exactly `depth`; nested_arrays(2, "7") gives
// "[[7]]".
std::string nested_arrays(size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// Nests `depth` objects, each under key "a", with 1 at the bottom; nested_objects(2) gives
// {"a":{"a":1}}.
std::string nested_objects(size_t depth) {
  std::string text;
  for (size_t level = 0; level < depth; ++level) text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(BoundedJson, ReadsWhatTheLibraryReads) {
  // The bound 8 is above every depth here. The deepest text is the last array but one, at 4
  // levels: outer array, [2,...], [3,...] and [].
  for (const char* text : {"null", "true", "false", "0", "-12", "18446744073709551615", "1.5e3",
                           R"("t\u00e9xt")", "[]", "{}", R"({"a":[1,{"b":null}],"c":"d","e":{}})",
                           R"([1,[2,[3,[]]],{"x":[{}]}])", R"({"dup":1,"dup":2})", " [ 1 , 2 ] "}) {
    auto bounded = parse_bounded_json(text, 8);
    ASSERT_TRUE(bounded) << text;
    EXPECT_EQ(*bounded, Json::parse(text)) << text;
  }
}

TEST(BoundedJson, RefusesMalformedText) {
  for (const char* text :
       {"", "[", "]", "{\"a\"}", "[1,]", "nul", "1 2", "\"\xff\"", "[1]x", "{\"a\":1,}", "01"}) {
    auto bounded = parse_bounded_json(text, 8);
    ASSERT_FALSE(bounded) << text;
    EXPECT_EQ(bounded.error(), JsonRefusal::kMalformed) << text;
  }
}

TEST(BoundedJson, DepthUpToTheBoundIsReadAndBeyondIsRefused) {
  struct Case {
    std::string text;
    size_t depth;
  };
  // In the fourth case the levels are the outer array, the object, and two arrays, so 4. The last
  // case takes its deeper branch: 1 + max(3, 4) = 5.
  const Case cases[] = {
      {nested_arrays(1), 1},
      {nested_arrays(5, "7"), 5},
      {nested_objects(5), 5},
      {"[{\"a\":[[]]},[]]", 4},
      {nested_arrays(256), 256},
      {nested_objects(256), 256},
      {"[" + nested_objects(3) + "," + nested_arrays(4) + "]", 5},
  };
  // Each text passes at exactly its depth and fails one level below, so the bound is inclusive.
  for (const Case& c : cases) {
    EXPECT_TRUE(parse_bounded_json(c.text, c.depth)) << c.text.substr(0, 40);
    auto refused = parse_bounded_json(c.text, c.depth - 1);
    ASSERT_FALSE(refused) << c.text.substr(0, 40);
    EXPECT_EQ(refused.error(), JsonRefusal::kTooDeep) << c.text.substr(0, 40);
  }
  EXPECT_TRUE(parse_bounded_json("3", 0));
  EXPECT_FALSE(parse_bounded_json("[]", 0));
}

TEST(BoundedJson, VeryDeepTextIsRefusedWithoutRecursion) {
  for (size_t depth : {1'000u, 100'000u, 1'000'000u}) {
    for (const std::string& text :
         {nested_arrays(depth), nested_objects(depth), nested_arrays(depth).substr(0, depth)}) {
      auto refused = parse_bounded_json(text, 256);
      ASSERT_FALSE(refused) << depth;
      EXPECT_EQ(refused.error(), JsonRefusal::kTooDeep) << depth;
    }
  }
}

}  // namespace
}  // namespace oriel
