// The context-building thread on Windows threads.
#include <windows.h>

#include "lib/os/thread.h"
#include "win32/wide_text.h"

namespace solvaren::os {
namespace {

// Gives `os_error_debug_form` a kind name for a few codes; every other code is "Uncategorized".
std::string_view error_kind(DWORD code) {
  switch (code) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "OutOfMemory";
    case ERROR_ACCESS_DENIED:
      return "PermissionDenied";
    case ERROR_INVALID_PARAMETER:
      return "InvalidInput";
    default:
      return "Uncategorized";
  }
}

// Thread names (descriptions) came with Windows 10 1607; older systems go without.
void set_thread_name(HANDLE thread, std::string_view name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // The function is looked up by name, so the program still loads where it is missing.
  // GetModuleHandleW adds no reference, so nothing is freed afterwards.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  auto set_description =
      reinterpret_cast<SetDescription>(GetProcAddress(kernel, "SetThreadDescription"));
  if (set_description == nullptr) return;
  // The HRESULT is ignored, so a naming failure never stops the thread.
  set_description(thread, oriel::win32::to_wide(name).c_str());
}

// `data` points at the caller's `body`, which stays alive because `run_on_new_thread` waits for
// the thread to end.
DWORD WINAPI thread_main(void* data) {
  (*static_cast<const std::function<void()>*>(data))();
  return 0;
}

}  // namespace

oriel::Expected<void> run_on_new_thread(std::string_view name, size_t stack_bytes,
                                        const std::function<void()>& body) {
  // Created suspended, so that it carries its name from its first instruction.
  HANDLE thread =
      CreateThread(nullptr, stack_bytes, thread_main, const_cast<std::function<void()>*>(&body),
                   CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    const DWORD code = GetLastError();
    return oriel::fail(os_error_debug_form(static_cast<long>(code), error_kind(code),
                                           oriel::win32::system_message(code)));
  }
  set_thread_name(thread, name);
  ResumeThread(thread);
  // Waiting makes the call synchronous; passing the address of `body` depends on this wait.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace solvaren::os
