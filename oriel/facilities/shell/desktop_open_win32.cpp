// Windows: the shell's "open" verb hands the address to the handler the user chose for its
// scheme. The open rule has already limited it to mail, telephone and web addresses.
#include <windows.h>

#include <shellapi.h>

#include "facilities/shell/desktop_open.h"
#include "win32/wide_text.h"

namespace oriel {

Expected<void> open_with_desktop(const std::string& address) {
  const std::wstring wide = win32::to_wide(address);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values above 32 mean success.
  if (result > 32) return {};
  return fail("failed to open `" + address + "`: " + win32::system_message(GetLastError()));
}

}  // namespace oriel
