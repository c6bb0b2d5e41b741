// Helpers of the Windows tests: scratch folders, environment variables for the test's
// duration, the records that the stand-in programs write, a serving stand-in node.exe, and
// waiting for a condition.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/os/os.h"

namespace solvaren::testing {

// The folder of the running test executable (where the stand-ins are).
std::filesystem::path own_folder();

// Asks `done` every `interval` until it says yes or `limit` has passed; its last answer.
template <class Done>
bool poll(Done done, std::chrono::milliseconds limit, std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

// The start of the stand-in node.exe of the tests' own folder answering HTTP on
// 127.0.0.1:<port> (0: a port of the system's choice) until it is ended.
os::StartSpec serving_standin(uint16_t port);

// A fresh folder in the temporary-files folder, removed again with its content.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or with nullopt removes) an environment variable of this process; restores the
// earlier value when dropped.
class ScopedVariable {
 public:
  ScopedVariable(std::wstring name, std::optional<std::wstring> value);
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable();

 private:
  std::wstring name_;
  std::optional<std::wstring> earlier_;
};

std::optional<std::wstring> variable(const wchar_t* name);

// How a stand-in program was started.
struct StartRecord {
  std::string program;       // the stand-in's own path
  std::string command_line;  // as received
  std::vector<std::string> argv;
  std::string cwd;
  std::vector<std::string> env;  // "NAME=value", in the order of the environment block
};

// The records in `folder`, once at least `count` are there (waits for at most a minute);
// ordered by the stand-ins' process ids, which says nothing about their start order.
std::vector<StartRecord> wait_for_records(const std::filesystem::path& folder, size_t count);

// The stand-ins' records folder for one test: SOLVAREN_STANDIN_RECORDS points at it.
class StandinRecords {
 public:
  StandinRecords();
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::vector<StartRecord> wait_for(size_t count) const {
    return wait_for_records(folder(), count);
  }

 private:
  ScratchDir dir_;
  ScopedVariable variable_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::vector<std::string> lines_of(const std::string& text);

// The exit code of `process` once it has ended within `limit`.
std::optional<DWORD> wait_exit_code(HANDLE process, std::chrono::milliseconds limit);

// A handle of our own on a started process, to learn how it ends. Open it while the
// process runs or while its start record still holds its handle.
class ProcessObserver {
 public:
  explicit ProcessObserver(DWORD pid);
  ProcessObserver(const ProcessObserver&) = delete;
  ProcessObserver& operator=(const ProcessObserver&) = delete;
  ~ProcessObserver();

  bool found() const { return process_ != nullptr; }
  // Its exit code once it has ended; nothing when it runs on past `limit`.
  std::optional<DWORD> wait_exit_code(std::chrono::milliseconds limit) const;

 private:
  HANDLE process_ = nullptr;
};

}  // namespace solvaren::testing
