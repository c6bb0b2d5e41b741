// Glob patterns for window and webview labels: "*" matches any run of characters, "?" one
// character, "[abc]", "[a-z]" and "[!a-z]" one character of (or not of) a class, and "\"
// makes the next character literal. Matching is byte by byte and covers the whole label, so
// "main" matches only "main".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"

namespace oriel {

class Glob {
 public:
  static Expected<Glob> parse(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

  struct Element {
    enum class Kind { kLiteral, kAnyOne, kAnyRun, kClass } kind;
    std::string text;  // the literal, or the class's members as (low, high) byte pairs
    bool negated = false;
  };

 private:
  bool matches_from(size_t element, std::string_view text) const;

  std::string pattern_;
  std::vector<Element> elements_;
  bool literal_only_ = true;
};

}  // namespace oriel
