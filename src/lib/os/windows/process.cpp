// Child processes on Windows: started with CreateProcessW, never with a console window.
#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "lib/os/os.h"
#include "lib/os/windows/command_line.h"
#include "lib/os/windows/environment_block.h"
#include "lib/os/windows/program_search.h"
#include "lib/os/windows/system_error.h"
#include "lib/os/windows/unique_handle.h"
#include "lib/os/windows/wide.h"

namespace solvaren::os {

// Owns the process and thread handles from CreateProcessW; a null pointer in ChildProcess means
// closed or moved from.
struct ChildProcess::Native {
  windows::UniqueHandle process;
  windows::UniqueHandle thread;
};

// The moved-from object keeps id 0 and no handles, so its close and destructor do nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), native_(std::exchange(other.native_, nullptr)) {}

// This object's own handles are released first; the process they named keeps running.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    close();
    pid_ = std::exchange(other.pid_, 0);
    native_ = std::exchange(other.native_, nullptr);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  close();
}

Result<void> ChildProcess::terminate() {
  // A closed or moved-from object reports ERROR_INVALID_HANDLE without touching any process.
  if (native_ == nullptr) return oriel::fail(windows::system_error(ERROR_INVALID_HANDLE));
  if (TerminateProcess(native_->process.get(), 1)) return {};
  // The error is saved before GetExitCodeProcess can replace it.
  const DWORD error = GetLastError();
  DWORD exit_code = 0;
  // A failed termination still succeeds when the process has ended; an exit code equal to
  // STILL_ACTIVE is read as still running.
  if (GetExitCodeProcess(native_->process.get(), &exit_code) && exit_code != STILL_ACTIVE) {
    return {};  // it had already ended
  }
  return oriel::fail(windows::system_error(error));
}

void ChildProcess::close() {
  delete std::exchange(native_, nullptr);  // closes both handles; the process runs on
}

namespace {

// No console window, an environment block of wide characters as make_child_environment builds it,
// and a STARTUPINFOEXW that carries the inherit list.
constexpr DWORD kCreationFlags =
    CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;

// The standard handles a child gets; all three are inheritable, or none is used.
struct StandardHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// What create_process needs. The environment and working-folder pointers refer to the caller's
// objects, which must outlive the call; null means the child gets ours.
struct Launch {
  std::filesystem::path application;  // full path
  std::wstring command_line;
  const std::wstring* environment = nullptr;  // block, or ours
  const std::filesystem::path* working_dir = nullptr;
  std::optional<StandardHandles> handles;  // none: not redirected
};

// The handles a child inherits, exactly these and no other inheritable handle of ours.
class InheritList {
 public:
  // Collects the distinct standard handles that are neither null nor invalid; with none, no
  // attribute list is built and the child inherits nothing.
  explicit InheritList(const std::optional<StandardHandles>& handles) {
    if (handles) {
      for (HANDLE handle : {handles->input, handles->output, handles->error}) add(handle);
    }
    if (handles_.empty()) return;
    SIZE_T size = 0;
    // This first call only reports the storage needed for one attribute.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    // When setup fails, list_ is null while handles_ stays filled, so inherits() is still true but
    // no handle list is passed.
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    // The attribute points at handles_'s storage, so handles_ must not change while the list is in
    // use.
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }

  bool inherits() const { return !handles_.empty(); }
  LPPROC_THREAD_ATTRIBUTE_LIST attributes() const { return list_; }

 private:
  void add(HANDLE handle) {
    // The same handle may come twice, as when the null device serves both output and error, and is
    // listed once.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    for (HANDLE known : handles_) {
      if (known == handle) return;
    }
    handles_.push_back(handle);
  }

  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

struct Started {
  DWORD id = 0;
  windows::UniqueHandle process;
  windows::UniqueHandle thread;
};

Result<Started> create_process(Launch launch) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  // Without handles, STARTF_USESTDHANDLES stays off and no standard handle is set.
  if (launch.handles) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = launch.handles->input;
    startup.StartupInfo.hStdOutput = launch.handles->output;
    startup.StartupInfo.hStdError = launch.handles->error;
  }
  // `inherit` must live until CreateProcessW returns, since lpAttributeList points into it.
  const InheritList inherit(launch.handles);
  startup.lpAttributeList = inherit.attributes();

  PROCESS_INFORMATION info{};
  // The found application path is passed, so the command line's first word is not searched again;
  // the command line buffer is writable, as CreateProcessW requires.
  const BOOL created = CreateProcessW(
      launch.application.c_str(), launch.command_line.data(), nullptr, nullptr,
      inherit.inherits() ? TRUE : FALSE, kCreationFlags,
      launch.environment != nullptr ? const_cast<wchar_t*>(launch.environment->c_str()) : nullptr,
      launch.working_dir != nullptr ? launch.working_dir->c_str() : nullptr, &startup.StartupInfo,
      &info);
  if (!created) return oriel::fail(windows::last_error());
  return Started{info.dwProcessId, windows::UniqueHandle(info.hProcess),
                 windows::UniqueHandle(info.hThread)};
}

std::vector<std::wstring> widen_all(const std::vector<std::string>& args) {
  std::vector<std::wstring> wide;
  wide.reserve(args.size());
  for (const auto& arg : args) wide.push_back(windows::to_wide(arg));
  return wide;
}

windows::UniqueHandle open_null_device(DWORD access) {
  // Inheritable, so a child can receive it as a standard handle.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return windows::UniqueHandle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inheritable, OPEN_EXISTING, 0, nullptr));
}

// Our own standard input as an inheritable handle, for a child whose other streams are
// redirected; none when we have none.
windows::UniqueHandle inheritable_standard_input() {
  // GetStdHandle returns our own handle, so an inheritable duplicate is made instead of changing
  // that handle's flags.
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return {};
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return windows::UniqueHandle(copy);
}

bool make_inheritable(const File& file) {
  // Sets the inherit flag on the caller's handle itself; the flag stays set after start returns.
  return file.is_open() &&
         SetHandleInformation(file.native(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

}  // namespace

Result<ChildProcess> start(StartSpec spec) {
  std::optional<windows::ChildEnvironment> environment;
  // A block is built only when variables are added; otherwise the child gets our environment and
  // the program search has no PATH of its own.
  if (!spec.extra_env.empty()) {
    std::vector<std::pair<std::wstring, std::wstring>> extra;
    for (const auto& [name, value] : spec.extra_env) {
      extra.emplace_back(windows::to_wide(name), windows::to_wide(value));
    }
    environment = windows::make_child_environment(windows::current_environment(), extra);
  }
  // With a block, the child's PATH is searched first for the program.
  auto application =
      windows::find_program(spec.program, environment ? environment->path : std::nullopt);
  if (!application) return oriel::fail(application.error());

  Launch launch;
  launch.application = std::move(*application);
  // The command line names the program as given, not the path that was found.
  launch.command_line = windows::build_command_line(spec.program.native(), widen_all(spec.args));
  if (environment) launch.environment = &environment->block;
  if (spec.working_dir) launch.working_dir = &*spec.working_dir;

  windows::UniqueHandle input;
  windows::UniqueHandle null_device;
  // Any redirection also passes our standard input along; when we have none, the child gets none.
  if (spec.output != Output::kInherit) {
    input = inheritable_standard_input();
    StandardHandles handles{input.get(), nullptr, nullptr};
    // Both files must become inheritable; otherwise both streams go to the null device, and
    // Output::kNullDevice always takes that branch.
    if (spec.output == Output::kFiles && make_inheritable(spec.stdout_file) &&
        make_inheritable(spec.stderr_file)) {
      handles.output = spec.stdout_file.native();
      handles.error = spec.stderr_file.native();
    } else {
      null_device = open_null_device(GENERIC_WRITE);
      handles.output = null_device.get();
      handles.error = null_device.get();
    }
    launch.handles = handles;
  }
  auto started = create_process(std::move(launch));
  if (!started) return oriel::fail(started.error());
  // The handles pass to ChildProcess, which deletes Native on close or destruction.
  auto* native = new ChildProcess::Native{std::move(started->process), std::move(started->thread)};
  return ChildProcess(started->id, native);
}

Result<std::string> run_and_capture(const std::filesystem::path& program,
                                    const std::vector<std::string>& args) {
  // No environment is given here, so the search has no child PATH.
  auto application = windows::find_program(program, std::nullopt);
  if (!application) return oriel::fail(application.error());

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    return oriel::fail(windows::last_error());
  }
  windows::UniqueHandle reader(read_end);
  windows::UniqueHandle writer(write_end);
  // Only the write end is meant for the child; the read end stays ours alone.
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  windows::UniqueHandle null_input = open_null_device(GENERIC_READ);
  windows::UniqueHandle null_output = open_null_device(GENERIC_WRITE);

  Launch launch;
  launch.application = std::move(*application);
  launch.command_line = windows::build_command_line(program.native(), widen_all(args));
  // Input reads from the null device, error output is discarded, and standard output goes into the
  // pipe.
  launch.handles = StandardHandles{null_input.get(), writer.get(), null_output.get()};
  auto child = create_process(std::move(launch));
  writer.reset();  // the child holds the only write end now: reading ends when it is done
  if (!child) return oriel::fail(child.error());

  std::string output;
  char buffer[4096];
  DWORD got = 0;
  // ReadFile fails or returns zero once every holder of the write end has closed it; that ends the
  // loop as the normal end of output.
  while (ReadFile(reader.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  // The wait comes after the pipe is drained, so a child blocked on a full pipe cannot stall both
  // sides; the exit code is not read.
  WaitForSingleObject(child->process.get(), INFINITE);
  return output;
}

}  // namespace solvaren::os
