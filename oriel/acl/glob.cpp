/*
 * Compiles a glob pattern into a list of elements (literal runs, single-character wildcards, star
 * runs and character classes) and matches text against that list. parse builds the list left to
 * right and clears literal_only_ as soon as a wildcard or class appears. matches then either
 * compares the text with the one literal element directly, or lets matches_from consume the text
 * element by element, backtracking only at a star. A backslash makes the next character literal,
 * and each class keeps its members as pairs of low and high bytes.
 */
#include "oriel/glob.h"

namespace oriel {
namespace {

// Each member is stored as a low/high pair, and a single character as a pair of equal bytes. Every
// pair is checked and the result is flipped for a negated class, so "[!a-c]" holds "ac", negated,
// and rejects 'b'.
bool class_contains(const Glob::Element& element, unsigned char c) {
  bool found = false;
  for (size_t i = 0; i + 1 < element.text.size(); i += 2) {
    const auto low = static_cast<unsigned char>(element.text[i]);
    const auto high = static_cast<unsigned char>(element.text[i + 1]);
    if (c >= low && c <= high) found = true;
  }
  return found != element.negated;
}

}  // namespace

Expected<Glob> Glob::parse(std::string_view pattern) {
  Glob glob;
  glob.pattern_ = std::string(pattern);
  // Adjacent literal characters, escaped or not, share one element, so "a\*b" becomes the single
  // literal "a*b".
  auto add_literal = [&glob](char c) {
    if (glob.elements_.empty() || glob.elements_.back().kind != Element::Kind::kLiteral) {
      glob.elements_.push_back({Element::Kind::kLiteral, {}, false});
    }
    glob.elements_.back().text += c;
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 == pattern.size())
        return fail("glob pattern ends with an escape: " + glob.pattern_);
      add_literal(pattern[++i]);
    } else if (c == '?') {
      glob.elements_.push_back({Element::Kind::kAnyOne, {}, false});
      glob.literal_only_ = false;
    } else if (c == '*') {
      // Consecutive stars match what one star matches.
      if (glob.elements_.empty() || glob.elements_.back().kind != Element::Kind::kAnyRun) {
        glob.elements_.push_back({Element::Kind::kAnyRun, {}, false});
      }
      glob.literal_only_ = false;
    } else if (c == '[') {
      // A '!' or '^' right after '[' negates the class. A ']' in first member position is a member
      // rather than the closer, so "[]a]" matches ']' or 'a'.
      Element element{Element::Kind::kClass, {}, false};
      size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
        element.negated = true;
        ++j;
      }
      bool closed = false;
      bool first = true;
      while (j < pattern.size()) {
        char low = pattern[j];
        if (low == ']' && !first) {
          closed = true;
          break;
        }
        first = false;
        if (low == '\\' && j + 1 < pattern.size()) low = pattern[++j];
        char high = low;
        // A '-' forms a range only when something other than ']' follows it, so "[a-]" holds 'a'
        // and '-'.
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          j += 2;
          high = pattern[j];
          if (high == '\\' && j + 1 < pattern.size()) high = pattern[++j];
          if (static_cast<unsigned char>(high) < static_cast<unsigned char>(low)) {
            return fail("glob pattern has a reversed range: " + glob.pattern_);
          }
        }
        element.text += low;
        element.text += high;
        ++j;
      }
      if (!closed) return fail("glob pattern has an unclosed class: " + glob.pattern_);
      glob.elements_.push_back(std::move(element));
      glob.literal_only_ = false;
      // i is left on the closing ']' and the loop's increment steps past it.
      i = j;
    } else {
      add_literal(c);
    }
  }
  return glob;
}

bool Glob::matches(std::string_view text) const {
  if (literal_only_) return elements_.empty() ? text.empty() : text == elements_[0].text;
  return matches_from(0, text);
}

bool Glob::matches_from(size_t element_index, std::string_view text) const {
  for (size_t e = element_index; e < elements_.size(); ++e) {
    const Element& element = elements_[e];
    switch (element.kind) {
      case Element::Kind::kLiteral:
        if (!text.starts_with(element.text)) return false;
        text.remove_prefix(element.text.size());
        break;
      case Element::Kind::kAnyOne:
        if (text.empty()) return false;
        text.remove_prefix(1);
        break;
      case Element::Kind::kClass:
        if (text.empty() || !class_contains(element, static_cast<unsigned char>(text[0]))) {
          return false;
        }
        text.remove_prefix(1);
        break;
      case Element::Kind::kAnyRun:
        // A trailing star matches whatever text remains.
        if (e + 1 == elements_.size()) return true;
        // Tries every split, from the star taking nothing up to it taking all the rest; "*.txt"
        // against "a.txt" fails with skip 0 and succeeds with skip 1.
        for (size_t skip = 0; skip <= text.size(); ++skip) {
          if (matches_from(e + 1, text.substr(skip))) return true;
        }
        return false;
    }
  }
  return text.empty();
}

}  // namespace oriel
