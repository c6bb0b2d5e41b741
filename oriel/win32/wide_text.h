// UTF-8 <-> UTF-16 at the boundary to the wide-character Win32 calls, the system's message
// texts, and the running executable's own path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oriel::win32 {

// Invalid UTF-8 sequences become U+FFFD.
std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view wide);
// The system's message for an error code, without trailing white space ("unknown error"
// when the system has none).
std::string system_message(uint32_t code);
// The full path of the running executable's file, however long; empty when the system gives
// none.
std::wstring module_path();

}  // namespace oriel::win32
