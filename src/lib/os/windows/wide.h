// UTF-8 <-> UTF-16 at the boundary to the wide-character Win32 calls (the shell's own
// conversions, oriel/win32/wide_text.h).
#pragma once

#include "win32/wide_text.h"

namespace solvaren::os::windows {

// Invalid UTF-8 sequences become U+FFFD.
using oriel::win32::to_wide;
// Unpaired surrogates become U+FFFD.
using oriel::win32::to_utf8;

}  // namespace solvaren::os::windows
