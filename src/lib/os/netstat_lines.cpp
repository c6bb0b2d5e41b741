/*
 * Picks process ids out of the text printed by the port check pipeline, a netstat listing filtered
 * by findstr. The bytes are decoded to code points and split into lines, then into fields
 * separated by white space. A TCP line whose local address is the port at one of the watched
 * addresses gives its last field as a pid. Pids below kLowestKillablePid are dropped, and a
 * repeated pid is kept once, in first-seen order.
 */
#include "lib/os/netstat_lines.h"

#include <algorithm>
#include <limits>

#include "lib/utf8.h"

namespace solvaren::os {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_white_space(char32_t c) {
  // The code points Unicode lists as white space, so fields also split on no-break and wide
  // spaces.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// A field as ASCII lower case; other characters unchanged.
std::u32string ascii_lower(std::u32string_view text) {
  std::u32string lower(text);
  for (char32_t& c : lower) {
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  }
  return lower;
}

// The local addresses, as netstat writes them, of the sockets that matter: a listener there
// takes the window's requests to localhost:<port> or keeps the server from binding
// 127.0.0.1:<port>.
std::vector<std::u32string> local_addresses(uint16_t port) {
  std::vector<std::u32string> addresses;
  for (const char* host : {"127.0.0.1", "0.0.0.0", "[::1]", "[::]", "[::ffff:127.0.0.1]"}) {
    const std::string text = std::string(host) + ":" + std::to_string(port);
    addresses.emplace_back(text.begin(), text.end());
  }
  return addresses;
}

}  // namespace

std::vector<std::u32string> listing_lines(std::string_view bytes) {
  std::vector<std::u32string> lines;
  std::u32string current;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // An ill-formed sequence reads as U+FFFD and takes its maximal valid prefix.
    const utf8::Step step = utf8::decode(bytes.substr(pos));
    pos += step.length;
    const char32_t c = step.code_point.value_or(kReplacement);
    if (c != U'\n') {
      current.push_back(c);
      continue;
    }
    // A CRLF ending loses its CR, while a CR elsewhere stays: "a\r\n\r\nb" gives "a", "" and "b";
    // a last line without a newline is kept unless it is empty.
    if (!current.empty() && current.back() == U'\r') current.pop_back();
    lines.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

std::vector<std::u32string> whitespace_fields(std::u32string_view line) {
  std::vector<std::u32string> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && is_white_space(line[pos])) ++pos;
    const size_t start = pos;
    while (pos < line.size() && !is_white_space(line[pos])) ++pos;
    // Runs of white space separate fields, and leading or trailing space adds none: "  TCP  x "
    // gives "TCP" and "x".
    if (pos > start) fields.emplace_back(line.substr(start, pos - start));
  }
  return fields;
}

std::optional<uint32_t> parse_process_id(std::u32string_view field) {
  // One leading plus is allowed; "+" alone, "-1" or "12a" give nothing.
  if (!field.empty() && field.front() == U'+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char32_t c : field) {
    if (c < U'0' || c > U'9') return std::nullopt;
    value = value * 10 + (c - U'0');
    // The check after each digit is done in 64 bits, so "4294967296" is rejected instead of
    // wrapping around.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::string port_check_pipeline(uint16_t port) {
  // findstr filters by substring only, so :80 also passes lines for :8080; leftover_pids applies
  // the exact address match.
  return "netstat -ano | findstr :" + std::to_string(port);
}

std::vector<uint32_t> leftover_pids(std::string_view netstat_output, uint16_t port) {
  const std::vector<std::u32string> wanted_local = local_addresses(port);
  std::vector<uint32_t> pids;
  for (const auto& line : listing_lines(netstat_output)) {
    const auto fields = whitespace_fields(line);
    // Lines with fewer than two fields or with a protocol other than TCP are skipped.
    if (fields.size() < 2 || ascii_lower(fields[0]) != U"tcp") continue;
    if (std::find(wanted_local.begin(), wanted_local.end(), ascii_lower(fields[1])) ==
        wanted_local.end()) {
      continue;
    }
    // The pid is the last field; a line whose last field is not a number is skipped.
    const auto pid = parse_process_id(fields.back());
    if (!pid || *pid < kLowestKillablePid) continue;
    if (std::find(pids.begin(), pids.end(), *pid) == pids.end()) pids.push_back(*pid);
  }
  return pids;
}

}  // namespace solvaren::os
