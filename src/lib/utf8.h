// Decoding UTF-8 one sequence at a time (well-formed sequences as Unicode defines them:
// no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace solvaren::utf8 {

struct Step {
  std::optional<char32_t> code_point;  // absent for an ill-formed sequence
  size_t length;  // bytes taken: the sequence, or the maximal valid prefix (at least 1)
};

// Decodes the sequence at the start of `bytes`, which must not be empty.
inline Step decode(std::string_view bytes) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {char32_t{lead}, 1};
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
    return {std::nullopt, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {std::nullopt, i};
    const uint8_t continuation = byte(i);
    const uint8_t min = i == 1 ? low : 0x80, max = i == 1 ? high : 0xBF;
    if (continuation < min || continuation > max) return {std::nullopt, i};
    value = (value << 6) | (continuation & 0x3F);
  }
  return {value, length};
}

inline bool is_valid(std::string_view bytes) {
  while (!bytes.empty()) {
    const Step step = decode(bytes);
    if (!step.code_point) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

}  // namespace solvaren::utf8
