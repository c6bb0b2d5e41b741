// Pattern parser of the URL Pattern standard, and the generators of pattern strings and
// regular expressions from part lists.
#include <optional>

#include "url_pattern_parts.h"

namespace oriel::url_pattern {

Options default_options() {
  return {"", "", false};
}
Options hostname_options() {
  return {".", "", false};
}
Options pathname_options() {
  // Pathnames use "/" for both options, so ":id" stops at a "/" and "/:id" takes the "/" as its
  // prefix.
  return {"/", "/", false};
}

// Example: "a.b" becomes "a\.b". The "/" is escaped too.
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\':
        result += '\\';
        break;
      default:
        break;
    }
    result += c;
  }
  return result;
}

// Example: "a:b" becomes "a\:b", so that ":b" is not read back as a name.
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\':
        result += '\\';
        break;
      default:
        break;
    }
    result += c;
  }
  return result;
}

// Generate a segment wildcard regexp.
std::string segment_wildcard_regexp(const Options& options) {
  // Example: "/" gives "[^\/]+?". The parser compares regexp tokens with this string, so
  // "([^\/]+?)" is recognised as a plain segment wildcard.
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

namespace {

constexpr std::string_view kFullWildcardRegexp = ".*";

std::string modifier_to_string(Modifier modifier) {
  switch (modifier) {
    case Modifier::kZeroOrMore:
      return "*";
    case Modifier::kOptional:
      return "?";
    case Modifier::kOneOrMore:
      return "+";
    case Modifier::kNone:
      break;
  }
  return "";
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Holds references to options and callback, so it is used only within parse_pattern_string.
// pending_fixed_value_ gathers raw literal text until a non-text part or the end flushes it as one
// encoded fixed part. next_numeric_name_ names unnamed groups "0", "1" and so on, in order.
class PatternParser {
 public:
  PatternParser(const Options& options, const EncodingCallback& encode)
      : options_(options), encode_(encode), segment_wildcard_(segment_wildcard_regexp(options)) {}

  Expected<std::vector<Part>> run(std::string_view input);

 private:
  // Try to consume a token.
  const Token* try_consume(TokenType type) {
    // Advances only when the type matches, so a failed try leaves the position unchanged.
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }
  // Try to consume a modifier token.
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::kOtherModifier)) return token;
    // "?" and "+" are other-modifier tokens; "*" is tokenized as an asterisk.
    return try_consume(TokenType::kAsterisk);
  }
  // Try to consume a regexp or wildcard token.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::kRegexp);
    // After a name, "*" is a modifier, not a wildcard: ":p*" is zero or more segments.
    if (!name_token && !token) token = try_consume(TokenType::kAsterisk);
    return token;
  }
  // Consume text.
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* token = try_consume(TokenType::kChar);
      if (!token) token = try_consume(TokenType::kEscapedChar);
      if (!token) break;
      result += token->value;
    }
    return result;
  }
  // Maybe add a part from the pending fixed value.
  std::optional<std::string> flush_pending();
  // Add a part.
  std::optional<std::string> add_part(std::string prefix, const Token* name_token,
                                      const Token* regexp_or_wildcard_token, std::string suffix,
                                      const Token* modifier_token);
  bool is_duplicate_name(std::string_view name) const {
    for (const Part& part : parts_) {
      if (part.name == name) return true;
    }
    return false;
  }

  const Options& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Token> tokens_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  size_t index_ = 0;
  int next_numeric_name_ = 0;
};

std::optional<std::string> PatternParser::flush_pending() {
  // Returns an error message, or nullopt when there is nothing to flush or it succeeds. On failure
  // the pending text is kept.
  if (pending_fixed_value_.empty()) return std::nullopt;
  auto encoded = encode_(pending_fixed_value_);
  if (!encoded) return encoded.error();
  pending_fixed_value_.clear();
  parts_.push_back({PartType::kFixedText, std::move(*encoded), Modifier::kNone, "", "", ""});
  return std::nullopt;
}

std::optional<std::string> PatternParser::add_part(std::string prefix, const Token* name_token,
                                                   const Token* regexp_or_wildcard_token,
                                                   std::string suffix,
                                                   const Token* modifier_token) {
  Modifier modifier = Modifier::kNone;
  if (modifier_token) {
    // Any other modifier text leaves kNone.
    if (modifier_token->value == "?") {
      modifier = Modifier::kOptional;
    } else if (modifier_token->value == "*") {
      modifier = Modifier::kZeroOrMore;
    } else if (modifier_token->value == "+") {
      modifier = Modifier::kOneOrMore;
    }
  }
  if (!name_token && !regexp_or_wildcard_token && modifier == Modifier::kNone) {
    // A "{foo}" grouping joins the neighbouring fixed text.
    pending_fixed_value_ += prefix;
    return std::nullopt;
  }
  // Flushing first keeps earlier literal text ahead of this part.
  if (auto error = flush_pending()) return error;
  if (!name_token && !regexp_or_wildcard_token) {
    // A "{foo}?" grouping: fixed text with a modifier stands as a part of its own.
    if (prefix.empty()) return std::nullopt;
    auto encoded = encode_(prefix);
    if (!encoded) return encoded.error();
    parts_.push_back({PartType::kFixedText, std::move(*encoded), modifier, "", "", ""});
    return std::nullopt;
  }
  std::string regexp_value;
  if (!regexp_or_wildcard_token) {
    regexp_value = segment_wildcard_;
  } else if (regexp_or_wildcard_token->type == TokenType::kAsterisk) {
    regexp_value = kFullWildcardRegexp;
  } else {
    regexp_value = regexp_or_wildcard_token->value;
  }
  PartType type = PartType::kRegexp;
  // Normalising makes ":id([^\/]+?)" in a pathname the same part as ":id", and "(.*)" the same as
  // "*". Only kRegexp parts keep a value.
  if (regexp_value == segment_wildcard_) {
    type = PartType::kSegmentWildcard;
    regexp_value.clear();
  } else if (regexp_value == kFullWildcardRegexp) {
    type = PartType::kFullWildcard;
    regexp_value.clear();
  }
  std::string name;
  if (name_token) {
    name = name_token->value;
  } else if (regexp_or_wildcard_token) {
    // Only regexps and wildcards reach here without a name, since the group case without either
    // returned above. Unnamed "(\d+)" and "*" become "0" then "1".
    name = std::to_string(next_numeric_name_++);
  }
  if (is_duplicate_name(name)) return "duplicate group name \"" + name + "\"";
  // Prefix and suffix are encoded separately, empty ones included.
  auto encoded_prefix = encode_(prefix);
  if (!encoded_prefix) return encoded_prefix.error();
  auto encoded_suffix = encode_(suffix);
  if (!encoded_suffix) return encoded_suffix.error();
  parts_.push_back({type, std::move(regexp_value), modifier, std::move(name),
                    std::move(*encoded_prefix), std::move(*encoded_suffix)});
  return std::nullopt;
}

Expected<std::vector<Part>> PatternParser::run(std::string_view input) {
  // Patterns use strict tokenizing, and its errors are returned unchanged.
  auto tokens = tokenize(input, TokenizePolicy::kStrict);
  if (!tokens) return fail(tokens.error());
  tokens_ = std::move(*tokens);
  while (index_ < tokens_.size()) {
    // <prefix char><name><regexp><modifier>
    const Token* char_token = try_consume(TokenType::kChar);
    const Token* name_token = try_consume(TokenType::kName);
    const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
    if (name_token || regexp_or_wildcard_token) {
      std::string prefix = char_token ? char_token->value : "";
      // Only the options prefix char can be a part's prefix; any other char becomes fixed text.
      // Example (pathname): "/:id" has prefix "/", while in "-:id" the "-" joins the literal text
      // and the prefix is empty.
      if (!prefix.empty() && prefix != options_.prefix) {
        pending_fixed_value_ += prefix;
        prefix.clear();
      }
      // Flush before the modifier is read, so the literal text comes before the new part.
      if (auto error = flush_pending()) return fail(*error);
      const Token* modifier_token = try_consume_modifier();
      if (auto error = add_part(std::move(prefix), name_token, regexp_or_wildcard_token, "",
                                modifier_token)) {
        return fail(*error);
      }
      continue;
    }
    // Fixed text collects until something else comes.
    const Token* fixed_token = char_token;
    // A literal not followed by a name or regexp joins the pending text.
    if (!fixed_token) fixed_token = try_consume(TokenType::kEscapedChar);
    if (fixed_token) {
      pending_fixed_value_ += fixed_token->value;
      continue;
    }
    // <open><char prefix><name><regexp><char suffix><close><modifier>
    if (try_consume(TokenType::kOpen)) {
      // Inside braces the prefix and suffix are whole runs of text, not a single char.
      std::string prefix = consume_text();
      name_token = try_consume(TokenType::kName);
      regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
      std::string suffix = consume_text();
      if (!try_consume(TokenType::kClose)) return fail("invalid pattern: unclosed \"{\"");
      const Token* modifier_token = try_consume_modifier();
      if (auto error = add_part(std::move(prefix), name_token, regexp_or_wildcard_token,
                                std::move(suffix), modifier_token)) {
        return fail(*error);
      }
      continue;
    }
    // Anything else must be the end token. Example: a leading "?" fails with that token's value
    // and offset.
    if (auto error = flush_pending()) return fail(*error);
    if (!try_consume(TokenType::kEnd)) {
      return fail("invalid pattern: unexpected \"" + tokens_[index_].value + "\" at offset " +
                  std::to_string(tokens_[index_].index));
    }
  }
  return std::move(parts_);
}

}  // namespace

Expected<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                 const EncodingCallback& encode) {
  return PatternParser(options, encode).run(input);
}

// Fills names with the name of each non-fixed part, in part order. The result is anchored with "^"
// and "$".
std::string generate_regular_expression(const std::vector<Part>& parts, const Options& options,
                                        std::vector<std::string>* names) {
  // The C++ regex library reads "[^]" differently from script engines; "[\s\S]" is the same set.
  const std::string segment =
      options.delimiter.empty() ? std::string("[\\s\\S]+?") : segment_wildcard_regexp(options);
  std::string result = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        result += escape_regexp_string(part.value);
      } else {
        result +=
            "(?:" + escape_regexp_string(part.value) + ")" + modifier_to_string(part.modifier);
      }
      continue;
    }
    // A fixed part adds no name.
    if (names) names->push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::kSegmentWildcard) {
      regexp_value = segment;
    } else if (part.type == PartType::kFullWildcard) {
      regexp_value = kFullWildcardRegexp;
    }
    const std::string modifier = modifier_to_string(part.modifier);
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional) {
        result += "(" + regexp_value + ")" + modifier;
      } else {
        // A repeated part with no prefix or suffix captures the whole repetition. Example: ":p+"
        // with no delimiter gives "((?:[\s\S]+?)+)".
        result += "((?:" + regexp_value + ")" + modifier + ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional) {
      // Example: pathname "/:id?" gives "(?:\/([^\/]+?))?".
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier;
      continue;
    }
    // Example: pathname "/:p+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))". For "/a/b" the
    // capture holds "a/b". Zero-or-more adds a trailing "?".
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::kZeroOrMore) result += "?";
  }
  result += "$";
  return result;
}

// Rebuilds pattern text from parts. Braces and the "(...)" forms are added only where the bare
// form would parse back differently.
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
  std::string result;
  for (size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}" + modifier_to_string(part.modifier);
      continue;
    }
    // Names starting with a digit are treated as numbered, so they are not written out.
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == Modifier::kNone && next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::kFixedText) {
        size_t length = 0;
        needs_grouping =
            !next->value.empty() &&
            is_valid_name_code_point(decode_code_point(next->value, 0, &length), false);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // Example: fixed "/foo/" then ":id" with no prefix would read back with "/" as the prefix, so
    // "/foo/{:id}" is written.
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::kFixedText && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.back() == options.prefix[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::kRegexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::kFullWildcard) {
      // A bare "*" right after an unbraced non-fixed part without a modifier would read as that
      // part's modifier, so "(.*)" is written instead.
      if (!custom_name &&
          (!previous || previous->type == PartType::kFixedText ||
           previous->modifier != Modifier::kNone || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcardRegexp) + ")";
      }
    }
    // Example: name "id" with suffix "x" gives "{:id\x}", so that the "x" is not taken into the
    // name.
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty()) {
      size_t length = 0;
      if (is_valid_name_code_point(decode_code_point(part.suffix, 0, &length), false)) {
        result += "\\";
      }
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    // The modifier follows any closing brace.
    result += modifier_to_string(part.modifier);
  }
  return result;
}

}  // namespace oriel::url_pattern
