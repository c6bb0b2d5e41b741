/*
 * Replaces an installed program's folder with an update package, after checks that run before any
 * file is written. The folder is taken from the executable's path and canonicalised. It is then
 * refused if it is a shared system folder or is not laid out as shipped. Only then is a staging
 * folder created beside it, the package unpacked there, and the old folder's permissions copied
 * over. swap_in_folder finally gets the staging folder and produces the result.
 */
#include "updater/package_install.h"

#include <array>
#include <optional>
#include <string>

#include "updater/folder_swap.h"

namespace oriel::update {
namespace {

// Paths are compared whole, so only these exact folders match; a subfolder such as
// /usr/local/bin/oriel does not.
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

// Why `folder` is not laid out as the program is shipped, or nothing when it is: the
// executable is a regular file there and every companion folder a folder (links do not
// count).
std::optional<std::string> layout_fault(const std::filesystem::path& folder,
                                        const InstalledProgram& program) {
  std::error_code error;
  const std::filesystem::path executable = program.executable.filename();
  // Only the executable's file name is used, looked up in the canonical folder. symlink_status
  // does not follow links, so an executable that is a link, or one whose status cannot be read,
  // counts as missing.
  if (executable.empty() || std::filesystem::symlink_status(folder / executable, error).type() !=
                                std::filesystem::file_type::regular) {
    return "the program " + executable.string() + " is not there";
  }
  for (const std::string& companion : program.companion_folders) {
    // Each companion must be a real folder; a link to a folder counts as missing.
    if (std::filesystem::symlink_status(folder / companion, error).type() !=
        std::filesystem::file_type::directory) {
      return "the folder " + companion + " is not beside the program";
    }
  }
  return std::nullopt;
}

}  // namespace

Expected<void> install_package(std::string_view package, const InstalledProgram& program,
                               const ExtractLimits& limits) {
  std::error_code error;
  const std::filesystem::path folder = program.executable.parent_path();
  // canonical resolves links, so the checks below apply to the real folder; a link that resolves
  // to /usr/bin is refused as /usr/bin.
  const std::filesystem::path installed = std::filesystem::canonical(folder, error);
  if (error || !std::filesystem::is_directory(installed, error)) {
    return fail("the program's folder " + folder.string() + " cannot be found");
  }
  if (is_shared_system_folder(installed)) {
    return fail("refusing to replace " + installed.string() +
                ": it is a shared system folder, not the program's own");
  }
  if (auto fault = layout_fault(installed, program)) {
    return fail("refusing to replace " + installed.string() +
                ": it is not laid out as the program is shipped (" + *fault + ")");
  }
  auto staging = StagingFolder::create_beside(installed, "update");
  if (!staging) return fail(staging.error());
  // If unpacking fails, the installed folder has not been touched yet.
  if (auto extracted = extract_package(package, staging->path(), limits); !extracted)
    return extracted;
  // The new folder takes over the permissions of the one it replaces.
  const auto permissions = std::filesystem::status(installed, error).permissions();
  // If reading the status failed, the copy is skipped and the same error check below reports it.
  if (!error) std::filesystem::permissions(staging->path(), permissions, error);
  if (error) return fail("cannot prepare the new program folder: " + error.message());
  // The staging folder is moved into swap_in_folder, whose result is returned as is.
  return swap_in_folder(installed, std::move(*staging));
}

}  // namespace oriel::update
