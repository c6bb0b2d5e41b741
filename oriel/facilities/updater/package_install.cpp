#include "updater/package_install.h"

#include <array>

#include "updater/folder_swap.h"

namespace oriel::update {
namespace {

bool is_shared_system_folder(const std::filesystem::path& folder) {
  static constexpr std::array<std::string_view, 14> kShared = {
      "/",          "/bin",           "/sbin",           "/lib",
      "/usr",       "/usr/bin",       "/usr/sbin",       "/usr/lib",
      "/usr/local", "/usr/local/bin", "/usr/local/sbin", "/usr/local/lib",
      "/opt",       "/home"};
  for (std::string_view shared : kShared)
    if (folder == std::filesystem::path(shared)) return true;
  return false;
}

}  // namespace

Expected<void> install_package(std::string_view package,
                               const std::filesystem::path& installed_folder,
                               const ExtractLimits& limits) {
  std::error_code error;
  const std::filesystem::path installed = std::filesystem::canonical(installed_folder, error);
  if (error || !std::filesystem::is_directory(installed, error)) {
    return fail("the program's folder " + installed_folder.string() + " cannot be found");
  }
  if (is_shared_system_folder(installed)) {
    return fail("refusing to replace " + installed.string() +
                ": it is a shared system folder, not the program's own");
  }
  auto staging = StagingFolder::create_beside(installed, "update");
  if (!staging) return fail(staging.error());
  if (auto extracted = extract_package(package, staging->path(), limits); !extracted)
    return extracted;
  // The new folder takes over the permissions of the one it replaces.
  const auto permissions = std::filesystem::status(installed, error).permissions();
  if (!error) std::filesystem::permissions(staging->path(), permissions, error);
  if (error) return fail("cannot prepare the new program folder: " + error.message());
  return swap_in_folder(installed, std::move(*staging));
}

}  // namespace oriel::update
