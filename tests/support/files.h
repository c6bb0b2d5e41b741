// Files and folders for tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace solvaren::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the built program `built` to `destination`, with the folder of browser extensions the
// build puts beside it (when there is one) beside the copy, as the program is shipped.
void copy_program(const std::filesystem::path& built, const std::filesystem::path& destination);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Polls `condition` every 100 ms until it holds or the time is up; says whether it held.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace solvaren::test
