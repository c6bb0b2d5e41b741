// The well-known directories a page may ask for, resolved the freedesktop.org (XDG) way.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel {

enum class BaseDirectory {
  kAudio,
  kCache,
  kConfig,
  kData,
  kLocalData,
  kDocument,
  kDownload,
  kPicture,
  kPublic,
  kVideo,
  kResource,
  kTemp,
  kAppConfig,
  kAppData,
  kAppLocalData,
  kAppCache,
  kAppLog,
  kDesktop,
  kExecutable,
  kFont,
  kHome,
  kRuntime,
  kTemplate,
};

// Parses a directory name as pages write it: "appConfig", "app_config" and "AppConfig" alike.
std::optional<BaseDirectory> parse_base_directory(std::string_view name);

// What resolving needs from the process, injectable so tests need no real home.
struct DirectoryEnvironment {
  std::function<std::optional<std::string>(const char* name)> getenv;
  // The text of a file, or nothing when it cannot be read.
  std::function<std::optional<std::string>(const std::filesystem::path&)> read_file;
  std::string identifier;                                         // the application's identifier
  std::function<Expected<std::filesystem::path>()> resource_dir;  // the executable's folder
};

Expected<std::filesystem::path> resolve_base_directory(BaseDirectory directory,
                                                       const DirectoryEnvironment& env);

// The environment of this process, with the given identifier and resources folder.
DirectoryEnvironment process_directory_environment(
    std::string identifier, std::function<Expected<std::filesystem::path>()> resource_dir);

}  // namespace oriel
