// Script text built from values: JSON literals that are safe inside any script, and script
// templates whose "@NAME@" placeholders are filled with such literals.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "oriel/json.h"

namespace oriel::detail {

// `value` as a script literal. ASCII-only output keeps the literal safe inside any script;
// invalid text is replaced.
inline std::string script_literal(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Fills each "@NAME@" of `script` with the text as a script literal.
inline std::string fill_placeholders(
    std::string script,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  for (const auto& [placeholder, value] : values) {
    for (auto at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at)) {
      const std::string text = script_literal(Json(std::string(value)));
      script.replace(at, placeholder.size(), text);
      at += text.size();
    }
  }
  return script;
}

}  // namespace oriel::detail
