// Small helpers for writing C++ source text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace solvaren::tools {

// A C++ string literal holding exactly `text`'s bytes.
std::string cpp_string_literal(std::string_view text);

// An expression of type std::string holding exactly `text`'s bytes (also embedded NULs).
std::string cpp_std_string(std::string_view text);

// "0x...ULL".
std::string cpp_u64(uint64_t value);

// The elements of a byte array initialiser, `per_line` numbers a line.
std::string cpp_byte_list(std::span<const uint8_t> bytes, size_t per_line = 24);

// The banner every generated file starts with.
std::string generated_banner(std::string_view source);

}  // namespace solvaren::tools
