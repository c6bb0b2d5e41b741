// Semantic versions: MAJOR.MINOR.PATCH[-PRE][+BUILD] with the precedence rules of semver 2.0.0.
#include "oriel/semver.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace oriel {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty text is not numeric, so an empty identifier never takes the numeric comparison path.
bool is_numeric(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// A numeric part: digits only, no leading zero, fits in 64 bits.
Expected<uint64_t> parse_number(std::string_view text, std::string_view what) {
  if (text.empty()) return fail("empty " + std::string(what) + " version number");
  if (!is_numeric(text)) {
    return fail("unexpected character in " + std::string(what) + " version number");
  }
  // A single "0" is allowed, while "01" or "007" is rejected.
  if (text.size() > 1 && text.front() == '0') {
    return fail("invalid leading zero in " + std::string(what) + " version number");
  }
  uint64_t value = 0;
  // After the digit check, from_chars can fail only by overflow: "18446744073709551615" parses,
  // but "18446744073709551616" gives result_out_of_range.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return fail("value of " + std::string(what) + " version number exceeds u64::MAX");
  }
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers may not have leading zeros.
Expected<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  const std::string_view what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  size_t start = 0;
  while (true) {
    // Each pass takes the text up to the next dot, and the last part runs to the end of the text.
    const size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // This catches "a..b", a leading or trailing dot, and an empty part after the separator, as in
    // "1.0.0-" or "1.0.0+".
    if (part.empty()) return fail("empty identifier segment in " + std::string(what));
    if (!std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return fail("unexpected character in " + std::string(what));
    }
    // Only pre-release numbers are checked, so "rc.01" fails while build metadata "001" is kept.
    if (pre_release && is_numeric(part) && part.size() > 1 && part.front() == '0') {
      return fail("invalid leading zero in pre-release identifier");
    }
    identifiers.emplace_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Identifiers of a pre-release compare numerically when both are numbers, numbers sort before
// alphanumerics, and alphanumerics compare in ASCII order.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = is_numeric(a), b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // Equal-length digit strings then compare digit by digit, so numbers of any size compare
    // correctly without parsing; "10" beats "9" on length alone.
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros
    return a.compare(b) <=> 0;
  }
  // Numeric identifiers rank below alphanumeric ones, so "1" < "alpha".
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Expected<Version> Version::parse(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semver version");
  Version version;

  std::string_view core = text;
  std::string_view pre, build;
  bool has_pre = false, has_build = false;
  // The build is cut off at the first '+' before any '-' is searched, so "1.0.0+x-y" keeps "x-y"
  // as build metadata. The first '-' of the rest starts the pre-release, so "1.0.0-a-b" has
  // pre-release "a-b".
  if (const size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }

  // These pointers let one loop fill major, minor and patch in turn.
  uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  const std::string_view names[] = {"major", "minor", "patch"};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = core.find('.', start);
    const bool last = i == 2;
    // A missing dot names the part that should follow: "1.2" fails while parsing "patch".
    if (!last && dot == std::string_view::npos) {
      return fail("unexpected end of input while parsing " + std::string(names[i + 1]) +
                  " version number");
    }
    if (last && dot != std::string_view::npos)
      return fail("unexpected character '.' after patch version number");
    const std::string_view part = core.substr(start, last ? std::string_view::npos : dot - start);
    auto number = parse_number(part, names[i]);
    if (!number) return fail(number.error());
    *parts[i] = *number;
    start = dot + 1;
  }

  if (has_pre) {
    auto identifiers = parse_identifiers(pre, true);
    if (!identifiers) return fail(identifiers.error());
    version.pre = std::move(*identifiers);
  }
  if (has_build) {
    auto identifiers = parse_identifiers(build, false);
    if (!identifiers) return fail(identifiers.error());
    version.build = std::move(*identifiers);
  }
  return version;
}

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // The lambda writes the separator before the first identifier and '.' between the rest. An empty
  // list adds nothing, so "1.2.3-rc.1+b7" comes back unchanged.
  auto append = [&text](char separator, const std::vector<std::string>& identifiers) {
    for (size_t i = 0; i < identifiers.size(); ++i) {
      text += i == 0 ? separator : '.';
      text += identifiers[i];
    }
  };
  append('-', pre);
  append('+', build);
  return text;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  // Build metadata takes no part, so "1.0.0+a" and "1.0.0+b" compare equal.
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A pre-release sorts before the release itself.
  if (a.pre.empty() != b.pre.empty()) {
    // The side without a pre-release is the greater one: 1.0.0 > 1.0.0-rc.1.
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const size_t common = std::min(a.pre.size(), b.pre.size());
  for (size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifier(a.pre[i], b.pre[i]); order != 0) return order;
  }
  // When all shared identifiers are equal, more identifiers sort later: 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace oriel
