// Percent-encoding and -decoding with the encode sets of the URL standard.
#pragma once

#include <string>
#include <string_view>

namespace oriel::url {

enum class EncodeSet {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
};

// Whether the byte `c` (one byte of a code point's UTF-8 form) is in `set`. Every byte of a
// non-ASCII code point is in every set.
bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `input` to `out`, percent-encoding each byte that is in `set`.
void percent_encode_append(std::string_view input, EncodeSet set, std::string& out);
std::string percent_encode(std::string_view input, EncodeSet set);

// Replaces each "%" followed by two hexadecimal digits with the byte it names.
std::string percent_decode(std::string_view input);

}  // namespace oriel::url
