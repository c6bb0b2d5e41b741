#include "update_settings.h"

#include <array>

namespace solvaren::tools {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A minisign public key: "Ed", an 8-byte key id and a 32-byte Ed25519 key.
constexpr size_t kMinisignKeyBytes = 42;

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  // Each full group of three bytes becomes four characters; for example 'M', 'a', 'n' form n =
  // 0x4D616E, whose 6-bit pieces 19, 22, 5, 46 give "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                       uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
  }
  // One or two leftover bytes sit high in n, and the output is padded to four characters: one byte
  // gives two characters and "==", two bytes give three and "=".
  if (const size_t rest = bytes.size() - i; rest > 0) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

oriel::Expected<std::string> base64_decode(std::string_view text) {
  // Only padded input is accepted; an empty text decodes to an empty string.
  if (text.size() % 4 != 0) return oriel::fail("base64 text length is not a multiple of 4");
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t n = 0;
    int padding = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // '=' counts as padding only in the third or fourth place of the last group; it still shifts
      // n so the data bytes stay in the top bits, and a letter after it fails below.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        ++padding;
        n <<= 6;
        continue;
      }
      const size_t value = kAlphabet.find(c);
      if (value == std::string_view::npos || padding > 0) return oriel::fail("invalid base64");
      n = n << 6 | static_cast<uint32_t>(value);
    }
    out += static_cast<char>(n >> 16);
    if (padding < 2) out += static_cast<char>(n >> 8);
    if (padding < 1) out += static_cast<char>(n);
  }
  return out;
}

oriel::Expected<void> check_update_settings(const ConfigJson& updater) {
  if (!updater.is_object()) return oriel::fail("updater settings must be an object");
  if (updater.contains("endpoints")) {
    const ConfigJson& endpoints = updater["endpoints"];
    if (!endpoints.is_array() || endpoints.empty()) {
      return oriel::fail("updater endpoints must be a non-empty list");
    }
    for (const auto& endpoint : endpoints) {
      if (!endpoint.is_string() || endpoint.get<std::string>().rfind("https://", 0) != 0) {
        return oriel::fail("updater endpoint is not an https address: " + endpoint.dump());
      }
    }
  }
  if (updater.contains("pubkey")) {
    if (!updater["pubkey"].is_string()) return oriel::fail("updater pubkey must be a text");
    auto file = base64_decode(updater["pubkey"].get<std::string>());
    if (!file) return oriel::fail("updater pubkey: " + file.error());
    // Two lines, each ended by a line feed: a comment, then the base64 key.
    const size_t first_end = file->find('\n');
    if (first_end == std::string::npos || file->empty() || file->back() != '\n' ||
        file->find('\n', first_end + 1) != file->size() - 1 ||
        file->rfind("untrusted comment: ", 0) != 0) {
      return oriel::fail("updater pubkey is not a two-line minisign public-key file");
    }
    // The key line is the second line without its final line feed.
    std::string key_line = file->substr(first_end + 1);
    key_line.pop_back();
    auto key = base64_decode(key_line);
    if (!key || key->size() != kMinisignKeyBytes || key->substr(0, 2) != "Ed") {
      return oriel::fail("updater pubkey does not hold an Ed25519 minisign key");
    }
  }
  return {};
}

}  // namespace solvaren::tools
