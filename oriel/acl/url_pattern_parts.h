// Pattern strings of the URL Pattern standard: the tokenizer, the pattern parser that turns a
// pattern string into a part list, and the generators that turn a part list back into a
// normalised pattern string or into a regular expression.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"

namespace oriel::url_pattern {

enum class TokenType {
  kOpen,
  kClose,
  kRegexp,
  kName,
  kChar,
  kEscapedChar,
  kOtherModifier,
  kAsterisk,
  kEnd,
  kInvalidChar,
};

struct Token {
  TokenType type = TokenType::kInvalidChar;
  size_t index = 0;   // byte offset of the token's first code point in the input
  std::string value;  // the code points the token stands for
};

enum class TokenizePolicy { kStrict, kLenient };

Expected<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

enum class PartType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class Modifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type = PartType::kFixedText;
  std::string value;
  Modifier modifier = Modifier::kNone;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Options of a component: its segment delimiter, its automatic group prefix and whether
// matching ignores letter case. Delimiter and prefix are one ASCII character or empty.
struct Options {
  std::string delimiter;
  std::string prefix;
  bool ignore_case = false;
};

Options default_options();
Options hostname_options();
Options pathname_options();

// Validates and canonicalises a fixed text piece of a pattern string.
using EncodingCallback = std::function<Expected<std::string>(std::string_view)>;

// Parse a pattern string.
Expected<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                 const EncodingCallback& encode);

// Generate a pattern string.
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

// Generate a regular expression (ECMAScript syntax as the C++ regex library reads it) and the
// list of group names.
std::string generate_regular_expression(const std::vector<Part>& parts, const Options& options,
                                        std::vector<std::string>* names = nullptr);

std::string escape_pattern_string(std::string_view input);
std::string escape_regexp_string(std::string_view input);
std::string segment_wildcard_regexp(const Options& options);

// Whether a code point may appear in a group name ("first": as its first code point).
bool is_valid_name_code_point(char32_t code_point, bool first);

// Decodes the UTF-8 code point at `index`; invalid bytes count as one code point each.
char32_t decode_code_point(std::string_view input, size_t index, size_t* length);

}  // namespace oriel::url_pattern
