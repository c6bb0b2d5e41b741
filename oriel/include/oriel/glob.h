// Glob patterns for window and webview labels ("*", "?", "[...]").
#pragma once

#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel {

class Glob {
 public:
  static Expected<Glob> parse(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
};

}  // namespace oriel
