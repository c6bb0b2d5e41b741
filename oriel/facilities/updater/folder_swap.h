// Replacing the installed program's folder with a freshly unpacked one, so that at every
// moment one complete folder stands under the installed name.
#pragma once

#include <filesystem>

#include "oriel/expected.h"

namespace oriel::update {

// A new empty folder beside `sibling_of` (same parent, so a rename can move it in place),
// removed with its contents on destruction unless it has been released.
class StagingFolder {
 public:
  static Expected<StagingFolder> create_beside(const std::filesystem::path& sibling_of,
                                               std::string_view purpose);
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  StagingFolder(const StagingFolder&) = delete;
  ~StagingFolder();

  const std::filesystem::path& path() const { return path_; }
  // The folder at path() is no longer this object's to remove.
  void release() { path_.clear(); }

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Puts the folder `replacement` (a sibling of `installed`) in place of `installed`. The two
// are exchanged in one atomic rename where the file system allows it; otherwise the old
// folder is renamed aside first and renamed back if the second rename fails. On success the
// previous folder is then removed (a failure to remove it is not an error); on failure
// `installed` is as it was.
Expected<void> swap_in_folder(const std::filesystem::path& installed, StagingFolder replacement);

}  // namespace oriel::update
