// Files on Windows: the log file's handles, the temporary folder and existence tests.
#include <windows.h>

#include <utility>

#include "lib/os/os.h"
#include "lib/os/windows/system_error.h"

namespace solvaren::os {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW fails with INVALID_HANDLE_VALUE, while a default or moved-from File holds nullptr;
// both count as closed.
bool valid(NativeHandle handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

Result<File> open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  HANDLE handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return oriel::fail(windows::last_error());
  return File(handle);
}

}  // namespace

// The moved-from File holds nullptr, so its destructor closes nothing.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (valid(handle_)) CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

File::~File() {
  if (valid(handle_)) CloseHandle(handle_);
}

bool File::is_open() const {
  return valid(handle_);
}

bool File::write_all(std::string_view bytes) {
  if (!is_open()) return false;
  while (!bytes.empty()) {
    // Every write goes to the current end of the file, also through a handle that was not
    // opened for appending, so that writers sharing the file never overwrite each other.
    OVERLAPPED at_end{};
    // Both offset halves at all ones make WriteFile write at the file's end.
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    // Each write is capped at 0x40000000 bytes so the size fits a DWORD; a larger buffer takes
    // several rounds of the loop.
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A write that reports no error but zero bytes counts as a failure, since looping on it would
    // never end.
    if (!WriteFile(handle_, bytes.data(), chunk, &written, &at_end) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::filesystem::path temp_dir() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  // GetTempPathW returns the needed size, NUL included, when the buffer is too small, and
  // otherwise the copied length without the NUL; one retry with the larger buffer follows.
  DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length > buffer.size()) {
    buffer.resize(length);
    length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  // A failure, or a folder that grew again between the calls, gives the current folder ".".
  if (length == 0 || length > buffer.size()) return std::filesystem::path(L".");
  // Trims the spare space and the terminating NUL.
  buffer.resize(length);
  return std::filesystem::path(buffer);
}

Result<File> create_truncate(const std::filesystem::path& path) {
  return open(path, GENERIC_WRITE, CREATE_ALWAYS);
}

Result<File> open_append(const std::filesystem::path& path) {
  // Append-only access makes every write land at the end; OPEN_EXISTING fails when the file is
  // missing instead of creating it.
  return open(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
}

bool exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace solvaren::os
