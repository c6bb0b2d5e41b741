#include "cpp_text.h"

#include <cstdio>

namespace solvaren::tools {

std::string cpp_string_literal(std::string_view text) {
  std::string literal = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        literal += "\\\"";
        break;
      case '\\':
        literal += "\\\\";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\t':
        literal += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7f || c == '?') {
          // Octal escapes are at most three digits, so a following digit cannot join them.
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\%03o", c);
          literal += escape;
        } else {
          literal += static_cast<char>(c);
        }
    }
  }
  return literal + "\"";
}

std::string cpp_std_string(std::string_view text) {
  if (text.find('\0') == std::string_view::npos)
    return "std::string(" + cpp_string_literal(text) + ")";
  return "std::string(" + cpp_string_literal(text) + ", " + std::to_string(text.size()) + ")";
}

std::string cpp_u64(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llxULL", static_cast<unsigned long long>(value));
  return text;
}

std::string cpp_byte_list(std::span<const uint8_t> bytes, size_t per_line) {
  std::string list;
  list.reserve(bytes.size() * 4 + bytes.size() / per_line * 4);
  for (size_t i = 0; i < bytes.size(); ++i) {
    list += i % per_line == 0 ? "\n    " : " ";
    list += std::to_string(bytes[i]);
    list += ',';
  }
  return list + "\n";
}

std::string generated_banner(std::string_view source) {
  return "// Generated at build time by gen_context from " + std::string(source) +
         ". Do not edit.\n";
}

}  // namespace solvaren::tools
