/*
 * Decides whether the shell facility's `open` may hand an address to the desktop. from_settings
 * turns the facility's `open` setting into a rule: the default pattern, disabled, or a custom
 * pattern compiled once and shared between copies of the rule. check then applies it in a fixed
 * order: disabled first, then the length bound, then the control-character scan and the pattern
 * search. Those last two give the same failure message, which differs only by whether the pattern
 * is custom.
 */
#include "facilities/shell/open_rule.h"

namespace oriel {

namespace {
// The ECMAScript grammar is used; a malformed pattern throws std::regex_error, which from_settings
// turns into a failure.
std::shared_ptr<const std::regex> compile(std::string_view pattern) {
  return std::make_shared<const std::regex>(std::string(pattern), std::regex::ECMAScript);
}

// C0 controls (NUL among them), DEL, and C1 controls (U+0080 to U+009F, "\xC2\x80" to
// "\xC2\x9F" in UTF-8). The desktop's handler gets the address as a C string, which a NUL
// would cut short, and no address is written with any of them.
bool has_control_character(std::string_view address) {
  for (size_t at = 0; at < address.size(); ++at) {
    const auto byte = static_cast<unsigned char>(address[at]);
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte == 0xc2 && at + 1 < address.size()) {
      const auto next = static_cast<unsigned char>(address[at + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}
}  // namespace

OpenRule OpenRule::default_rule() {
  OpenRule rule;
  rule.pattern_ = compile(kDefaultOpenPattern);
  return rule;
}

Expected<OpenRule> OpenRule::from_settings(const Json& settings) {
  if (!settings.is_null() && !settings.is_object()) {
    return fail("shell facility settings must be an object");
  }
  // A null settings value and an object without "open" both leave `open` null, which selects the
  // default rule.
  const Json open = settings.is_object() ? settings.value("open", Json()) : Json();
  if (open.is_null() || open == Json(true)) return default_rule();
  OpenRule rule;
  if (open == Json(false)) {
    rule.enabled_ = false;
    return rule;
  }
  if (!open.is_string()) {
    return fail("shell facility setting `open` must be true, false or a pattern text");
  }
  try {
    rule.pattern_ = compile(open.get<std::string>());
  } catch (const std::regex_error& error) {
    return fail("shell facility setting `open` is not a valid pattern: " +
                std::string(error.what()));
  }
  rule.custom_ = true;
  return rule;
}

Expected<void> OpenRule::check(std::string_view address) const {
  if (!enabled_) return fail("opening addresses is disabled in the shell facility's settings");
  // Messages quote at most the first 200 bytes of the address, with an ellipsis added when it was
  // cut.
  const std::string refused = "refused to open `" + std::string(address.substr(0, 200)) +
                              (address.size() > 200 ? "…" : "") + "`: ";
  if (address.size() > kMaxOpenAddressLength) {
    return fail(refused + "the address is longer than " + std::to_string(kMaxOpenAddressLength) +
                " characters");
  }
  std::string text(address);
  if (has_control_character(address) || !std::regex_search(text, *pattern_)) {
    return fail(refused + (custom_ ? "it does not match the configured open pattern"
                                   : "only mailto:, tel:, http:// and https:// addresses may be "
                                     "opened"));
  }
  return {};
}

}  // namespace oriel
