/*
 * Helpers for tests that touch the file system: a temporary folder that deletes itself, a copy of
 * the built program together with its extensions folder, whole-file reads and polling against a
 * deadline.
 */
#include "files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace solvaren::test {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the string's own
  // buffer is passed and then kept as the path.
  std::string pattern = (std::filesystem::temp_directory_path() / "solvaren-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void copy_program(const std::filesystem::path& built, const std::filesystem::path& destination) {
  std::filesystem::copy_file(built, destination);
  const std::filesystem::path extensions = built.parent_path() / ORIEL_WEB_EXTENSIONS_FOLDER;
  if (std::filesystem::is_directory(extensions)) {
    std::filesystem::copy(extensions, destination.parent_path() / extensions.filename(),
                          std::filesystem::copy_options::recursive);
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The condition is checked before the deadline, so even a zero timeout gives it one try.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace solvaren::test
