/*
 * Turns the host text of a URL into its serialised form. Text in brackets goes through the IPv6
 * parser and is written back in compressed form, and opaque hosts are only checked for forbidden
 * code points and percent-encoded. Other hosts are percent-decoded if needed, lower-cased and
 * checked as ASCII domains; a domain whose last label looks numeric must parse as an IPv4 address
 * and is replaced by its dotted-decimal form. Each failure returns nothing and, when a reason
 * pointer is given, leaves the reason in it.
 */
#include "url_host.h"

#include <vector>

#include "url_percent.h"

namespace oriel::url {
namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Assumes c is a hex digit; every caller checks that first.
int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Forbidden host code point.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Forbidden domain code point: the forbidden host code points, C0 controls, "%" and DELETE.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Empty parts are kept, so "a..b." gives "a", "", "b" and "". The result always has at least one
// part, which parse_ipv4 relies on when it reads back().
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// IPv4 number parser: a decimal, octal ("0" prefix) or hexadecimal ("0x" prefix) number.
// Values beyond 2^32 saturate; the caller rejects them anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "0x" selects hexadecimal, and a leading "0" followed by more digits selects octal. A lone "0"
  // stays decimal, and "0x" alone reads as zero.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return 0;
  uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Capping at 2^40 keeps value * 16 from overflowing on long inputs while staying above every
    // limit parse_ipv4 accepts, so an oversized number is still rejected.
    if (value > (uint64_t{1} << 40)) value = uint64_t{1} << 40;
  }
  return value;
}

// Ends-in-a-number checker.
bool ends_in_a_number(std::string_view input) {
  // One trailing dot is ignored, so "1.2.3.4." is judged by "4"; a lone "." is not a number.
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  }
  const size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    // An all-digit last label counts even when it is not valid octal, so "09" makes the host
    // numeric and parse_ipv4 then fails on it. Other labels count only if they parse, as "0x1f"
    // does.
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

// IPv4 parser.
std::optional<uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  // A single empty part left by one final dot is dropped; any other empty part fails in
  // parse_ipv4_number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  uint64_t ipv4 = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(ipv4);
}

// Opaque-host parser.
std::optional<std::string> parse_opaque_host(std::string_view input, std::string* reason) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      if (reason) *reason = "forbidden code point in host";
      return std::nullopt;
    }
  }
  return percent_encode(input, EncodeSet::kC0Control);
}

// Domain to ASCII for ASCII input: lower-casing. Internationalised names are not supported.
std::optional<std::string> domain_to_ascii(std::string result, std::string* reason) {
  // Lower-casing and the checks run on the decoded text, since percent-decoding can bring back
  // bytes above ASCII or forbidden characters.
  for (char& c : result) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      if (reason) *reason = "non-ASCII host names are not supported";
      return std::nullopt;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (result.empty()) {
    if (reason) *reason = "empty host";
    return std::nullopt;
  }
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      if (reason) *reason = "forbidden code point in host";
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace

// Parses the text between the brackets into eight 16-bit pieces. c() reads the byte at pointer and
// at() reads any byte, both giving -1 past the end. compress holds the index of the first piece
// written after "::", and that "::" always takes at least one zero piece.
std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<uint16_t, 8> address{};
  size_t piece_index = 0;
  std::optional<size_t> compress;
  size_t pointer = 0;
  const auto c = [&]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1;
  };
  const auto at = [&](size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  // A leading "::".
  if (c() == ':') {
    // A single leading ':' is rejected.
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  // Main: the 16-bit pieces.
  while (c() != -1) {
    if (piece_index == 8) return std::nullopt;
    if (c() == ':') {
      // A second "::" is rejected.
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // Reads at most four hex digits; a fifth leaves the pointer on a hex digit, which then fails
    // the separator check below.
    while (length < 4 && c() != -1 && is_ascii_hex_digit(static_cast<char>(c()))) {
      value = value * 0x10 + hex_value(static_cast<char>(c()));
      ++pointer;
      ++length;
    }
    if (c() == '.') {
      // IPv4: an embedded dotted address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The hex digits just read are rewound so they are read again as the first decimal number,
      // and at least two pieces must remain to hold the address.
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c() != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (c() == -1 || !is_ascii_digit(static_cast<char>(c()))) return std::nullopt;
        while (c() != -1 && is_ascii_digit(static_cast<char>(c()))) {
          const int number = c() - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      // The IPv4 part ends the address and has already stored its pieces, so the store below is
      // skipped.
      break;
    }
    if (c() == ':') {
      ++pointer;
      // A trailing single ':' fails, while in "1::" the second ':' reaches the compress branch
      // instead.
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  // Finale: move the pieces after "::" to the end.
  if (compress) {
    size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // Without "::", exactly eight pieces are needed.
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<uint16_t, 8>& address) {
  // The first longest run of zero pieces, if longer than one, becomes "::".
  int compress = -1, best_length = 1;
  // best_length starts at 1, so only runs of two or more zero pieces are compressed, and a later
  // run of equal length does not replace the first.
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string output;
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // At the start "::" is written whole; elsewhere the previous piece already ended in ':', so
      // one more makes "::". For 1,0,0,0,0,0,0,2 this writes "1:", then ":", then "2", giving
      // "1::2".
      output += (i == 0) ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    char digits[4];
    int n = 0;
    uint16_t piece = address[i];
    // Writes lower-case hex without leading zeros; the do-while writes "0" for a zero piece.
    do {
      digits[n++] = kHex[piece & 0xF];
      piece >>= 4;
    } while (piece != 0);
    while (n > 0) output += digits[--n];
    if (i != 7) output += ':';
  }
  return output;
}

std::string serialize_ipv4(uint32_t address) {
  std::string output;
  for (int shift = 24; shift >= 0; shift -= 8) {
    output += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) output += '.';
  }
  return output;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque, std::string* reason) {
  if (!input.empty() && input.front() == '[') {
    // A host that starts with '[' must end with ']'. The brackets are dropped before the IPv6
    // parser runs and are written back around its output.
    if (input.back() != ']' || input.size() < 2) {
      if (reason) *reason = "unclosed IPv6 address";
      return std::nullopt;
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      if (reason) *reason = "invalid IPv6 address";
      return std::nullopt;
    }
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input, reason);
  // Text is decoded only when it contains a '%', so other hosts are copied without a decoding
  // pass.
  auto ascii_domain = domain_to_ascii(
      input.find('%') == std::string_view::npos ? std::string(input) : percent_decode(input),
      reason);
  if (!ascii_domain) return std::nullopt;
  if (ends_in_a_number(*ascii_domain)) {
    auto ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4) {
      if (reason) *reason = "invalid IPv4 address";
      return std::nullopt;
    }
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

}  // namespace oriel::url
