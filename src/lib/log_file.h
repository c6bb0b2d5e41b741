// The log file "solvaren.log" in the temporary-files folder: plain UTF-8 lines ended by a
// line feed, written at the end of the file by every writer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/os/os.h"

namespace solvaren {

inline constexpr const char* kLogFileName = "solvaren.log";

std::filesystem::path log_file_path();

// "true" or "false", as the log writes booleans.
inline const char* bool_text(bool value) {
  return value ? "true" : "false";
}

// The set-up hook's own handle on the log, held while the hook runs.
class LogFile {
 public:
  // Creates or empties the file.
  static os::Result<LogFile> create(const std::filesystem::path& path);
  // Writes the line and its line feed; a failed write is ignored.
  void line(std::string_view text);

 private:
  explicit LogFile(os::File file) : file_(std::move(file)) {}
  os::File file_;
};

// Opens the existing log for appending, writes one line and closes it again. When the file
// cannot be opened (it is never created here) the line is dropped.
void append_log_line(const std::filesystem::path& path, std::string_view text);

}  // namespace solvaren
