// UTF-8 <-> UTF-16 at the boundary to the wide-character Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace solvaren::os::windows {

// Invalid UTF-8 sequences become U+FFFD.
std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view wide);

}  // namespace solvaren::os::windows
