/*
 * Compiles one URL component's part list into a matcher and tests strings against it. compile
 * picks a mode: any regexp part sends the whole list to std::regex, built by
 * generate_regular_expression. A lone bare "*", plain case-sensitive text, and case-sensitive text
 * ending in "*" get direct checks. Everything else is lowered to a tree of Nodes. For that tree,
 * matches keeps a flag per input position marking where a match of the nodes seen so far can end,
 * pushes that set through each node in turn, and accepts if the end of the input is reached.
 */
#include "url_pattern_matcher.h"

namespace oriel::url_pattern {
namespace {

using Node = ComponentMatcher::Node;
using Positions = std::vector<char>;  // reachable[i]: a match of the prefix ends before byte i

// "." of a regular expression stops at line terminators (LF, CR, U+2028, U+2029).
size_t line_terminator_length(std::string_view s, size_t i) {
  // The multi-byte cases are the UTF-8 encodings of U+2028 and U+2029, and they need all three
  // bytes present.
  if (s[i] == '\n' || s[i] == '\r') return 1;
  if (static_cast<unsigned char>(s[i]) == 0xE2 && i + 2 < s.size() &&
      static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
       static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

char fold(char c, bool ignore_case) {
  // ASCII letters only; other bytes compare exactly.
  return (ignore_case && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Each node maps a set of start positions to the set of end positions that a match of that node
// can reach. Sets have input.size() + 1 entries.
struct Evaluator {
  std::string_view input;
  char delimiter;
  bool has_delimiter;
  bool ignore_case;

  bool text_at(std::string_view text, size_t at) const {
    // This bounds check lets step write out[p + text.size()] without exceeding the set.
    if (at + text.size() > input.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (fold(input[at + i], ignore_case) != fold(text[i], ignore_case)) return false;
    }
    return true;
  }

  Positions step(const Node& node, const Positions& in) const {
    Positions out(in.size(), 0);
    switch (node.kind) {
      case Node::Kind::kText:
        for (size_t p = 0; p < in.size(); ++p) {
          // Empty text (an empty prefix or suffix) maps each position to itself.
          if (in[p] && text_at(node.text, p)) out[p + node.text.size()] = 1;
        }
        break;
      case Node::Kind::kSegment:
        // One or more characters other than the delimiter.
        for (size_t p = 0; p < in.size(); ++p) {
          if (!in[p]) continue;
          // At least one character is taken. Example: "ab/c" with delimiter '/' from p = 0 reaches
          // positions 1 and 2 and stops at the '/'. With no delimiter, any byte, line terminators
          // included, is taken.
          for (size_t q = p; q < input.size(); ++q) {
            if (has_delimiter && input[q] == delimiter) break;
            out[q + 1] = 1;
          }
        }
        break;
      case Node::Kind::kAnything:
        // Zero or more characters other than line terminators.
        for (size_t p = 0; p < in.size(); ++p) {
          if (!in[p]) continue;
          // The zero-length match keeps the start position. The scan stops at the first byte of a
          // line terminator.
          out[p] = 1;
          for (size_t q = p; q < input.size() && line_terminator_length(input, q) == 0; ++q) {
            out[q + 1] = 1;
          }
        }
        break;
      case Node::Kind::kGroup:
        return group(node, in);
    }
    return out;
  }

  Positions sequence(const std::vector<Node>& nodes, Positions positions) const {
    for (const Node& node : nodes) positions = step(node, positions);
    return positions;
  }

  Positions group(const Node& node, const Positions& in) const {
    switch (node.modifier) {
      case Modifier::kNone:
        return sequence(node.children, in);
      case Modifier::kOptional: {
        // Optional is the union of one pass through the children and skipping them.
        Positions out = sequence(node.children, in);
        for (size_t i = 0; i < in.size(); ++i) out[i] |= in[i];
        return out;
      }
      case Modifier::kZeroOrMore:
        return closure(node, in);
      case Modifier::kOneOrMore:
        // One-or-more is one pass, then any number of further passes.
        return closure(node, sequence(node.children, in));
    }
    return in;
  }

  // Every position reachable from `in` through zero or more repetitions.
  Positions closure(const Node& node, const Positions& in) const {
    // frontier holds only positions first reached in the last round. Since result only grows and
    // has input.size() + 1 entries, the loop ends, including for bodies that match the empty
    // string.
    Positions result = in;
    Positions frontier = in;
    for (;;) {
      Positions next = sequence(node.children, frontier);
      bool grew = false;
      for (size_t i = 0; i < next.size(); ++i) {
        if (next[i] && !result[i]) {
          result[i] = 1;
          grew = true;
        } else {
          next[i] = 0;
        }
      }
      if (!grew) return result;
      frontier = std::move(next);
    }
  }
};

Node text_node(std::string text) {
  return {Node::Kind::kText, std::move(text), {}, Modifier::kNone};
}

Node group_node(std::vector<Node> children, Modifier modifier) {
  return {Node::Kind::kGroup, {}, std::move(children), modifier};
}

// The same language as the regular expression that the part list generates.
Node lower(const std::vector<Part>& parts) {
  std::vector<Node> sequence;
  for (const Part& part : parts) {
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        sequence.push_back(text_node(part.value));
      } else {
        sequence.push_back(group_node({text_node(part.value)}, part.modifier));
      }
      continue;
    }
    const Node value{
        part.type == PartType::kSegmentWildcard ? Node::Kind::kSegment : Node::Kind::kAnything,
        {},
        {},
        Modifier::kNone};
    const bool repeated =
        part.modifier == Modifier::kZeroOrMore || part.modifier == Modifier::kOneOrMore;
    if (part.prefix.empty() && part.suffix.empty()) {
      sequence.push_back(group_node({value}, part.modifier));
    } else if (!repeated) {
      sequence.push_back(
          group_node({text_node(part.prefix), value, text_node(part.suffix)}, part.modifier));
    } else {
      // prefix value (suffix prefix value)* suffix, all optional for zero-or-more.
      Node again = group_node({text_node(part.suffix), text_node(part.prefix), value},
                              Modifier::kZeroOrMore);
      sequence.push_back(group_node(
          {text_node(part.prefix), value, std::move(again), text_node(part.suffix)},
          part.modifier == Modifier::kZeroOrMore ? Modifier::kOptional : Modifier::kNone));
    }
  }
  return group_node(std::move(sequence), Modifier::kNone);
}

}  // namespace

Expected<ComponentMatcher> ComponentMatcher::compile(const std::vector<Part>& parts,
                                                     const Options& options) {
  ComponentMatcher matcher;
  matcher.ignore_case_ = options.ignore_case;
  matcher.has_delimiter_ = !options.delimiter.empty();
  matcher.delimiter_ = matcher.has_delimiter_ ? options.delimiter[0] : 0;

  bool has_regexp = false;
  for (const Part& part : parts) has_regexp = has_regexp || part.type == PartType::kRegexp;
  // A single regexp part sends the whole list to std::regex, since lower cannot express it. A
  // pattern the library rejects becomes a failure here rather than at match time.
  if (has_regexp) {
    auto flags = std::regex::ECMAScript;
    if (options.ignore_case) flags |= std::regex::icase;
    try {
      matcher.regex_ =
          std::make_shared<const std::regex>(generate_regular_expression(parts, options), flags);
    } catch (const std::regex_error& error) {
      return fail(std::string("invalid regular expression: ") + error.what());
    }
    matcher.mode_ = Mode::kRegex;
    return matcher;
  }
  // A bare "*" alone, as in the all-paths grant.
  if (parts.size() == 1 && parts[0].type == PartType::kFullWildcard &&
      parts[0].modifier == Modifier::kNone && parts[0].prefix.empty() && parts[0].suffix.empty()) {
    matcher.mode_ = Mode::kEverything;
    return matcher;
  }
  // No parts gives empty text, which matches only the empty string. Case-insensitive patterns skip
  // this exact comparison.
  if (parts.empty() || (parts.size() == 1 && parts[0].type == PartType::kFixedText &&
                        parts[0].modifier == Modifier::kNone && !options.ignore_case)) {
    matcher.mode_ = Mode::kText;
    matcher.text_ = parts.empty() ? std::string() : parts[0].value;
    return matcher;
  }
  // Plain text and then a trailing "*" (as in "/*"): a prefix test.
  if (!options.ignore_case) {
    const Part& last = parts.back();
    bool text_then_everything = last.type == PartType::kFullWildcard &&
                                last.modifier == Modifier::kNone && last.suffix.empty();
    std::string text;
    for (size_t i = 0; i + 1 < parts.size() && text_then_everything; ++i) {
      text_then_everything =
          parts[i].type == PartType::kFixedText && parts[i].modifier == Modifier::kNone;
      text += parts[i].value;
    }
    if (text_then_everything) {
      matcher.mode_ = Mode::kTextThenEverything;
      matcher.text_ = text + last.prefix;
      return matcher;
    }
  }
  matcher.mode_ = Mode::kParts;
  matcher.root_ = lower(parts);
  return matcher;
}

bool ComponentMatcher::matches(std::string_view input) const {
  switch (mode_) {
    case Mode::kEverything:
      // A full wildcard does not cross line terminators, so an input containing one fails.
      for (size_t i = 0; i < input.size(); ++i) {
        if (line_terminator_length(input, i) != 0) return false;
      }
      return true;
    case Mode::kText:
      return input == text_;
    case Mode::kTextThenEverything:
      if (!input.starts_with(text_)) return false;
      for (size_t i = text_.size(); i < input.size(); ++i) {
        if (line_terminator_length(input, i) != 0) return false;
      }
      return true;
    case Mode::kRegex:
      // The generated expression is anchored with "^" and "$", so a search is a whole-string
      // match.
      return std::regex_search(input.begin(), input.end(), *regex_);
    case Mode::kParts: {
      const Evaluator evaluator{input, delimiter_, has_delimiter_, ignore_case_};
      // Only position 0 is reachable before any node runs.
      Positions start(input.size() + 1, 0);
      start[0] = 1;
      return evaluator.step(root_, start)[input.size()] != 0;
    }
  }
  return false;
}

}  // namespace oriel::url_pattern
