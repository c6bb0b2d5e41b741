// Range tables of Unicode properties, generated at build time from the Unicode character
// database (tools/gen_unicode).
#pragma once

#include <cstddef>

namespace solvaren::unicode {

struct CodePointRange {
  char32_t first;
  char32_t last;  // inclusive
};

// Printable: assigned and not in the general categories Cc, Cf, Cs, Co, Zl, Zp or Zs, except
// for the space U+0020.
extern const CodePointRange kPrintable[];
extern const size_t kPrintableSize;
// The property Grapheme_Extend (combining marks, variation selectors and the like).
extern const CodePointRange kGraphemeExtend[];
extern const size_t kGraphemeExtendSize;

bool is_printable(char32_t code_point);
bool is_grapheme_extend(char32_t code_point);

}  // namespace solvaren::unicode
