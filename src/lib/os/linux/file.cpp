// Files: owned descriptors, the temporary-files folder and the log file's open modes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/os/linux/os_error.h"
#include "lib/os/os.h"

namespace solvaren::os {

File::File(File&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  if (handle_ >= 0) ::close(handle_);
}

bool File::is_open() const {
  return handle_ >= 0;
}

bool File::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(handle_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::filesystem::path temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

namespace {
Result<File> open_file(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return oriel::fail(last_os_error());
  return File(fd);
}
}  // namespace

// Every writer of the log appends, the creator included, so no writer overwrites another.
Result<File> create_truncate(const std::filesystem::path& path) {
  return open_file(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
}

Result<File> open_append(const std::filesystem::path& path) {
  return open_file(path, O_WRONLY | O_APPEND);
}

bool exists(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace solvaren::os
