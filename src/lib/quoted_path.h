// The quoted form in which the log writes paths: between double quotes, with backslash and
// double quote escaped, \0 \t \r \n for those four characters, \u{hex} for characters that
// are not printable or are grapheme extenders (and for unpaired UTF-16 surrogates), and
// \xNN for a byte that is not part of valid UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace solvaren {

std::string quote_path(const std::filesystem::path& path);

// The same for a path's raw forms: bytes meant as UTF-8, or UTF-16 code units.
std::string quote_bytes(std::string_view bytes);
std::string quote_utf16(std::u16string_view units);

}  // namespace solvaren
