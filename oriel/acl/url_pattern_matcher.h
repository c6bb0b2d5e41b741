// Matching one URL component against a compiled pattern. Patterns without regular-expression
// groups are matched straight from their part list (whether a string is in the language of
// the generated regular expression, computed over the set of reachable positions, so any
// input takes polynomial time); the two forms that grants use, a lone "*" and plain text, take
// a direct path. Patterns with regular-expression groups go to the C++ regex library.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "url_pattern_parts.h"

namespace oriel::url_pattern {

class ComponentMatcher {
 public:
  static Expected<ComponentMatcher> compile(const std::vector<Part>& parts, const Options& options);
  bool matches(std::string_view input) const;

  struct Node {
    enum class Kind { kText, kSegment, kAnything, kGroup } kind = Kind::kText;
    std::string text;            // kText
    std::vector<Node> children;  // kGroup: a sequence
    Modifier modifier = Modifier::kNone;
  };

 private:
  enum class Mode { kEverything, kText, kTextThenEverything, kParts, kRegex };
  Mode mode_ = Mode::kParts;
  std::string text_;  // kText, kTextThenEverything
  Node root_;         // kParts
  char delimiter_ = 0;
  bool has_delimiter_ = false;
  bool ignore_case_ = false;
  std::shared_ptr<const std::regex> regex_;  // kRegex
};

}  // namespace oriel::url_pattern
