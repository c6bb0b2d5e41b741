#include "lib/os/windows/system_error.h"

#include <windows.h>

#include <cwctype>
#include <string>

#include "lib/os/windows/wide.h"

namespace solvaren::os::windows {

OsError system_error(uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message;
  if (length != 0 && buffer != nullptr) message.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && std::iswspace(static_cast<wint_t>(message.back()))) message.pop_back();
  if (message.empty()) message = L"unknown error";
  return OsError{to_utf8(message) + " (os error " + std::to_string(code) + ")"};
}

OsError last_error() {
  return system_error(GetLastError());
}

}  // namespace solvaren::os::windows
