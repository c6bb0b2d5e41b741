/*
 * Tests code-point properties by binary search in range tables sorted by their first code point.
 */
#include <algorithm>
#include <span>

#include "lib/unicode_tables.h"

namespace solvaren::unicode {

namespace {
bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
  auto after = std::upper_bound(
      ranges.begin(), ranges.end(), code_point,
      [](char32_t value, const CodePointRange& range) { return value < range.first; });
  // Only the last range starting at or below the point can hold it; a point below every range,
  // such as U+001F before a table starting at U+0020, gives false.
  return after != ranges.begin() && code_point <= std::prev(after)->last;
}
}  // namespace

bool is_printable(char32_t code_point) {
  return in_ranges({kPrintable, kPrintableSize}, code_point);
}

bool is_grapheme_extend(char32_t code_point) {
  return in_ranges({kGraphemeExtend, kGraphemeExtendSize}, code_point);
}

}  // namespace solvaren::unicode
