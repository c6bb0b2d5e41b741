#include "updater/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace oriel::update {
namespace {

std::string system_error(int error) {
  return std::strerror(error);
}

// Exchanges two paths atomically (both exist afterwards, with each other's contents).
bool exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b, int& error) {
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  error = errno;
  return false;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

Expected<StagingFolder> StagingFolder::create_beside(const std::filesystem::path& sibling_of,
                                                     std::string_view purpose) {
  const std::filesystem::path parent = sibling_of.parent_path();
  std::string pattern =
      (parent / ("." + sibling_of.filename().string() + "." + std::string(purpose) + "-XXXXXX"))
          .string();
  if (mkdtemp(pattern.data()) == nullptr) {
    return fail("cannot create a folder beside " + sibling_of.string() + ": " +
                system_error(errno));
  }
  return StagingFolder(std::filesystem::path(pattern));
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

StagingFolder::~StagingFolder() {
  if (!path_.empty()) remove_quietly(path_);
}

Expected<void> swap_in_folder(const std::filesystem::path& installed, StagingFolder replacement) {
  int error = 0;
  if (exchange_paths(replacement.path(), installed, error)) {
    // `replacement` now names the previous folder and removes it when it goes.
    return {};
  }
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) {
    return fail("cannot put the new folder in place of " + installed.string() + ": " +
                system_error(error));
  }

  // No atomic exchange on this file system: move the old folder aside, then the new one in.
  auto aside = StagingFolder::create_beside(installed, "previous");
  if (!aside) return fail(aside.error());
  if (std::rename(installed.c_str(), aside->path().c_str()) != 0) {
    return fail("cannot move " + installed.string() + " aside: " + system_error(errno));
  }
  if (std::rename(replacement.path().c_str(), installed.c_str()) != 0) {
    const int rename_error = errno;
    if (std::rename(aside->path().c_str(), installed.c_str()) != 0) {
      // Both renames failed: keep the old folder where it is rather than removing it.
      const std::string kept_at = aside->path().string();
      aside->release();
      return fail("cannot put the new folder in place of " + installed.string() + " (" +
                  system_error(rename_error) + "), and the previous folder stays at " + kept_at);
    }
    return fail("cannot put the new folder in place of " + installed.string() + ": " +
                system_error(rename_error));
  }
  replacement.release();
  return {};
}

}  // namespace oriel::update
