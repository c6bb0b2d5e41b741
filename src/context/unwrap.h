// Values that the compiled-in context parses from constants: a parse error is a fault of the
// build, so it ends the context build with a panic.
#pragma once

#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "oriel/expected.h"
#include "oriel/panic.h"

namespace solvaren {

// A text in debug form: quoted, with quotes, backslashes and control characters escaped.
inline std::string debug_form(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u{%x}", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The value, or a panic "unexpected error value: " followed by the error in debug form.
template <class T>
T unwrap(oriel::Expected<T> result, std::source_location where = std::source_location::current()) {
  if (!result) oriel::panic("unexpected error value: " + debug_form(result.error()), where);
  return std::move(result).value();
}

}  // namespace solvaren
