// Files: owned descriptors, the temporary-files folder and the log file's open modes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/os/linux/os_error.h"
#include "lib/os/os.h"

namespace solvaren::os {

namespace {
constexpr mode_t kLogMode = 0600;
}  // namespace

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

OsError not_a_regular_file() {
  return OsError{"not a regular file"};
}

// Opens the log at `path` itself: a symbolic link there is refused rather than followed, and
// so is anything but a regular file with this one name (a folder, a FIFO, a socket, a device,
// a hard link to another file), so that no file elsewhere is written or emptied. The open
// does not wait for a FIFO's reader.
Result<File> open_log(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLogMode);
  if (fd < 0) {
    // A FIFO without a reader, a socket or a device without its driver.
    if (errno == ENXIO) return oriel::fail(not_a_regular_file());
    return oriel::fail(last_os_error());
  }
  File file(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) return oriel::fail(last_os_error());
  if (!S_ISREG(info.st_mode)) return oriel::fail(not_a_regular_file());
  if (info.st_nlink != 1) return oriel::fail(OsError{"the file has other names (hard links)"});
  int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    return oriel::fail(last_os_error());
  }
  return file;
}

}  // namespace

// Every writer of the log appends, the creator included, so no writer overwrites another.
// The server's own output goes into the log: only its owner may read it.
Result<File> create_truncate(const std::filesystem::path& path) {
  Result<File> file = open_log(path, O_WRONLY | O_CREAT | O_APPEND);
  if (!file) return file;
  // A file from an earlier run may have had a wider mode; one of another user cannot be ours.
  if (::fchmod(file->native(), kLogMode) != 0 || ::ftruncate(file->native(), 0) != 0) {
    return oriel::fail(last_os_error());
  }
  return file;
}

Result<File> open_append(const std::filesystem::path& path) {
  return open_log(path, O_WRONLY | O_APPEND);
}

bool exists(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace solvaren::os
