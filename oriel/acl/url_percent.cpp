/*
 * Sorts bytes into the URL standard's percent-encode sets and uses that to percent-encode input
 * byte by byte in uppercase hex. It also decodes "%XX" triples back to bytes. Encoding works on
 * bytes, so a multi-byte UTF-8 code point becomes one "%XX" per byte.
 */
#include "url_percent.h"

namespace oriel::url {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

// The sets are tested from the smallest outward, and each early return stops at the set asked for.
// So kPath also includes the query additions, kUserinfo the path ones, and kComponent all of them;
// kFragment and kSpecialQuery branch off. Every byte below 0x20 or above 0x7E is in every set.
bool in_encode_set(unsigned char c, EncodeSet set) {
  // C0 control percent-encode set: C0 controls and everything above "~".
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::kC0Control) return false;
  // Fragment percent-encode set.
  if (set == EncodeSet::kFragment) {
    return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  }
  // Query percent-encode set (the others build on it).
  if (c == ' ' || c == '"' || c == '#' || c == '<' || c == '>') return true;
  if (set == EncodeSet::kQuery) return false;
  if (set == EncodeSet::kSpecialQuery) return c == '\'';
  // Path percent-encode set.
  if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') return true;
  if (set == EncodeSet::kPath) return false;
  // Userinfo percent-encode set.
  if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= ']') ||
      c == '|') {
    return true;
  }
  if (set == EncodeSet::kUserinfo) return false;
  // Component percent-encode set.
  return (c >= '$' && c <= '&') || c == '+' || c == ',';
}

void percent_encode_append(std::string_view input, EncodeSet set, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_encode_set(c, set)) {
      out += '%';
      // The high nibble comes first, so byte 0xE9 becomes "%E9".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

std::string percent_encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  percent_encode_append(input, set, out);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    // A "%" not followed by two hex digits, as in "%4" or "%zz", is copied unchanged. Hex digits
    // of either case decode.
    if (input[i] == '%' && i + 2 < input.size() && is_hex_digit(input[i + 1]) &&
        is_hex_digit(input[i + 2])) {
      // "%2f" gives 2 * 16 + 15 = 47, which is "/"; i then skips the two digits.
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace oriel::url
