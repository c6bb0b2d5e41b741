// Which addresses the shell facility's `open` command hands to the desktop.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel {

// Mail, telephone and web addresses with at least one word character and one more character.
// Whatever the pattern, an address holding a control character is refused like one that does
// not match it.
inline constexpr std::string_view kDefaultOpenPattern =
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Longest address `open` looks at; longer ones are refused before the pattern runs, which keeps
// the pattern matcher's work (and stack) bounded.
inline constexpr size_t kMaxOpenAddressLength = 8192;

class OpenRule {
 public:
  // From the facility's settings: "open" true or absent = the default pattern, false = `open`
  // refuses everything, a text = that pattern (ECMAScript syntax).
  static Expected<OpenRule> from_settings(const Json& settings);
  static OpenRule default_rule();

  Expected<void> check(std::string_view address) const;

 private:
  OpenRule() = default;
  bool enabled_ = true;
  bool custom_ = false;
  std::shared_ptr<const std::regex> pattern_;
};

}  // namespace oriel
