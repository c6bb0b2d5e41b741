#include "program_run.h"

#include "lib/os/windows/wide.h"

namespace solvaren::testing {
namespace {

using namespace std::chrono_literals;

// Class name of the shell window; lstrcmpW matches it exactly, including case.
constexpr wchar_t kShellWindowClass[] = L"OrielWindow";

// False for an empty log, so polling continues until some line has the prefix.
bool starts_with_line(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& line : lines) {
    if (line.starts_with(prefix)) return true;
  }
  return false;
}

// Carries the pid into the EnumWindows callback and the match back out; found stays null until a
// window matches.
struct WindowSearch {
  DWORD pid;
  HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first window owned by the pid with the shell class.
BOOL CALLBACK match_window(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[64] = {};
  GetClassNameW(window, class_name, 64);
  if (owner == search.pid && lstrcmpW(class_name, kShellWindowClass) == 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// scratch_ is declared before the path members, so its path already exists when they are
// initialised.
ProgramRun::ProgramRun(ProgramFolderOptions options)
    : folder_(scratch_.path() / L"Solvaren app"),
      temp_(scratch_.path() / "temp"),
      stderr_path_(scratch_.path() / "stderr.txt") {
  std::filesystem::create_directories(folder_);
  std::filesystem::create_directories(temp_);
  const auto own = own_folder();
  // copy_file fails and throws if the source build is missing or the target already exists.
  std::filesystem::copy_file(own / options.program, folder_ / "solvaren.exe");
  for (const wchar_t* standin :
       {L"cmd.exe", L"taskkill.exe", L"CheckNetIsolation.exe", L"node.exe"}) {
    std::filesystem::copy_file(own / standin, folder_ / standin);
  }
  if (options.server_folder) {
    std::filesystem::create_directories(folder_ / "nextjs-server");
    write_file(folder_ / "nextjs-server" / "server.js", "// answered by the stand-in node\n");
  }
}

ProgramRun::~ProgramRun() {
  if (process_ == nullptr) return;
  if (running()) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
  }
  CloseHandle(process_);
}

void ProgramRun::start() {
  // Inheritable, so that with bInheritHandles TRUE below the child receives the standard-error
  // file.
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE error_file = CreateFileW(stderr_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = error_file;
  const std::filesystem::path program = folder_ / "solvaren.exe";
  // The folder name contains a space, so the program path is quoted; CreateProcessW may write into
  // this buffer, hence the non-const string.
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  // With a null environment argument the child inherits this process's variables, so both must be
  // set before CreateProcessW.
  ScopedVariable tmp(L"TMP", temp_.wstring());
  ScopedVariable temp(L"TEMP", temp_.wstring());
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, folder_.c_str(), &startup, &started);
  // The child has its own inherited copy; the parent closes its copy whether or not the start
  // succeeded.
  CloseHandle(error_file);
  // On failure process_ stays null and pid_ stays 0, which callers detect through pid().
  if (!ok) return;
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  pid_ = started.dwProcessId;
}

std::vector<std::string> ProgramRun::wait_for_log_line(const std::string& prefix,
                                                       std::chrono::milliseconds limit) const {
  std::vector<std::string> lines;
  // The whole log is reread every 100 ms; at the deadline the last lines read are returned.
  poll(
      [&] {
        lines = lines_of(read_file(log_path()));
        return starts_with_line(lines, prefix);
      },
      limit, 100ms);
  return lines;
}

HWND ProgramRun::wait_for_window(std::chrono::milliseconds limit) const {
  // With pid_ 0 (failed start), no window matches and this returns null at the limit.
  WindowSearch search{pid_};
  poll(
      [&] {
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      limit, 100ms);
  return search.found;
}

std::optional<DWORD> ProgramRun::wait_exit_code(std::chrono::milliseconds limit) const {
  return testing::wait_exit_code(process_, limit);
}

bool ProgramRun::running() const {
  // A zero-timeout wait returns WAIT_TIMEOUT only while the process is still alive.
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::string ProgramRun::standard_error() const {
  return read_file(stderr_path_);
}

std::string window_text(HWND window) {
  wchar_t text[1024] = {};
  // The text is cut to 1023 characters; a length of 0 (no text or a failure) gives an empty
  // string.
  const int length = GetWindowTextW(window, text, 1024);
  return os::windows::to_utf8(std::wstring_view(text, static_cast<size_t>(length)));
}

}  // namespace solvaren::testing
