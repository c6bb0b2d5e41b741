// Runs solvaren.exe from a copy of its folder, as a user would start it: the program beside
// the stand-ins of the system programs and the bundled node.exe, optionally with
// nextjs-server/server.js, its log in a temporary-files folder of its own and its standard
// error in a file.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace solvaren::testing {

struct ProgramFolderOptions {
  std::wstring program = L"solvaren.exe";  // which build of the program, beside the tests
  bool server_folder = true;               // nextjs-server/server.js
};

class ProgramRun {
 public:
  explicit ProgramRun(ProgramFolderOptions options = {});
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
  ~ProgramRun();  // ends the program if it still runs

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& temp_folder() const { return temp_; }
  std::filesystem::path log_path() const { return temp_ / "solvaren.log"; }

  // Starts the program with TMP and TEMP pointing at temp_folder().
  void start();
  DWORD pid() const { return pid_; }

  // The log's lines once one of them starts with `prefix` (or all of them at the deadline).
  std::vector<std::string> wait_for_log_line(const std::string& prefix,
                                             std::chrono::milliseconds limit) const;
  // The program's top-level window of the shell, once it exists.
  HWND wait_for_window(std::chrono::milliseconds limit) const;
  // Its exit code once it has ended within `limit`.
  std::optional<DWORD> wait_exit_code(std::chrono::milliseconds limit) const;
  bool running() const;
  std::string standard_error() const;

 private:
  ScratchDir scratch_;
  std::filesystem::path folder_;
  std::filesystem::path temp_;
  std::filesystem::path stderr_path_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// The text of a window (any process's).
std::string window_text(HWND window);

}  // namespace solvaren::testing
