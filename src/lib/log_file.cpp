/*
 * Places the log in the temporary-files folder and writes lines to it, either through a held
 * LogFile or by reopening the file for each single line.
 */
#include "lib/log_file.h"

namespace solvaren {

std::filesystem::path log_file_path() {
  // The folder comes from os::temp_dir.
  return os::temp_dir() / kLogFileName;
}

os::Result<LogFile> LogFile::create(const std::filesystem::path& path) {
  os::Result<os::File> file = os::create_truncate(path);
  if (!file) return oriel::fail(file.error());
  return LogFile(std::move(*file));
}

void LogFile::line(std::string_view text) {
  file_.write_all(std::string(text) + "\n");
}

void append_log_line(const std::filesystem::path& path, std::string_view text) {
  os::Result<os::File> file = os::open_append(path);
  // A failed open skips the write, and the file is closed again when it goes out of scope.
  if (file) file->write_all(std::string(text) + "\n");
}

}  // namespace solvaren
