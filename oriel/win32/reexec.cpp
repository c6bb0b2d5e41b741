// The running executable on Windows, and starting it anew.
#include "core/reexec.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "win32/wide_text.h"

namespace oriel::detail {

std::filesystem::path current_executable_path() {
  return std::filesystem::path(win32::module_path());
}

void restart_current_executable(const std::filesystem::path& executable) {
  // The new run gets this run's command line; this process then ends as usual.
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const std::wstring program =
      executable.empty() ? current_executable_path().wstring() : executable.wstring();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    std::fprintf(stderr, "restart failed: %s\n", win32::system_message(GetLastError()).c_str());
    return;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

// A restart here is a new process: nothing of the previous run is ours to collect.
void collect_children_of_previous_run() {}

}  // namespace oriel::detail
