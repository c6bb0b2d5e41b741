#include "lib/quoted_path.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "lib/unicode_tables.h"

namespace solvaren {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_code_point_escape(std::string& out, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "\\u{%x}", value);
  out += text;
}

void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    default:
      break;
  }
  if (unicode::is_grapheme_extend(c) || !unicode::is_printable(c)) {
    append_code_point_escape(out, static_cast<uint32_t>(c));
  } else {
    append_utf8(out, c);
  }
}

// Decodes one well-formed UTF-8 sequence at the start of `bytes`: the character and its
// length, or nothing (overlong forms, surrogates and values above U+10FFFF are ill-formed).
std::optional<std::pair<char32_t, size_t>> decode_utf8(std::string_view bytes) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  uint8_t lead = byte(0);
  if (lead < 0x80) return std::pair{char32_t{lead}, size_t{1}};
  size_t length;
  char32_t value;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    uint8_t continuation = byte(i);
    uint8_t min = i == 1 ? low : 0x80, max = i == 1 ? high : 0xBF;
    if (continuation < min || continuation > max) return std::nullopt;
    value = (value << 6) | (continuation & 0x3F);
  }
  return std::pair{value, length};
}

}  // namespace

std::string quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    if (auto decoded = decode_utf8(bytes)) {
      append_escaped(out, decoded->first);
      bytes.remove_prefix(decoded->second);
    } else {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", static_cast<uint8_t>(bytes[0]));
      out += text;
      bytes.remove_prefix(1);
    }
  }
  return out + "\"";
}

std::string quote_utf16(std::u16string_view units) {
  std::string out = "\"";
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      char32_t c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
      append_escaped(out, c);
      ++i;
    } else if (high || low) {
      append_code_point_escape(out, unit);  // an unpaired surrogate
    } else {
      append_escaped(out, unit);
    }
  }
  return out + "\"";
}

std::string quote_path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& native = path.native();
  return quote_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
#else
  return quote_bytes(path.native());
#endif
}

}  // namespace solvaren
