#include "lib/quoted_path.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "lib/unicode_tables.h"
#include "lib/utf8.h"

namespace solvaren {

namespace {

// Standard UTF-8 encoding chosen by range; U+00E9 takes the two-byte branch and gives 0xC3 0xA9.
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

}  // namespace

std::string quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    const utf8::Step step = utf8::decode(bytes);
    if (step.code_point) {
      append_escaped(out, *step.code_point);
      bytes.remove_prefix(step.length);
    } else {
      // An undecodable byte is escaped on its own as, for example, \xff, and decoding resumes at
      // the next byte.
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
      // A surrogate pair combines into one code point; D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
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
  // The wchar_t data is reinterpreted as char16_t, which works because wchar_t is 16 bits on
  // Windows.
  return quote_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
#else
  return quote_bytes(path.native());
#endif
}

}  // namespace solvaren
