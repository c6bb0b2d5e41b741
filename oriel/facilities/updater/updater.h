// The update facility's work, apart from the command bridge: look the release feed up,
// download and verify a package, install it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "oriel/json.h"
#include "oriel/semver.h"
#include "updater/https_client.h"
#include "updater/package_extract.h"
#include "updater/platform_target.h"
#include "updater/update_settings.h"

namespace oriel::update {

struct UpdaterOptions {
  std::string target{current_platform_target()};
  std::string user_agent;
  TransferLimits feed_limits{std::size_t{1} << 20, std::chrono::seconds(10),
                             std::chrono::seconds(30)};
  TransferLimits package_limits{std::size_t{512} << 20, std::chrono::seconds(10),
                                std::chrono::hours(1)};
  ExtractLimits extract_limits;
  // The folders that ship beside the executable: an update replaces the executable's folder
  // only when they stand there.
  std::vector<std::string> companion_folders{"nextjs-server"};
  // Certificates to trust instead of the system's; only tests set this.
  std::optional<std::filesystem::path> ca_file;
};

// A release newer than the running version, as found in the feed.
struct AvailableUpdate {
  Version current_version;
  Version version;
  std::optional<std::string> date;
  std::optional<std::string> notes;
  std::string package_url;
  std::string signature_file;
  Json raw_feed;

  // What a page gets from `check`.
  Json to_json() const;
};

// A downloaded package whose signature has verified against the configured key. Only
// `Updater::download` makes one.
class VerifiedPackage {
 public:
  const std::string& bytes() const { return bytes_; }
  const Version& version() const { return version_; }

 private:
  friend class Updater;
  VerifiedPackage(std::string bytes, Version version)
      : bytes_(std::move(bytes)), version_(std::move(version)) {}
  std::string bytes_;
  Version version_;
};

struct DownloadObserver {
  std::function<void(std::optional<uint64_t> content_length)> on_started;
  std::function<void(std::size_t chunk_length)> on_progress;
  std::function<void()> on_finished;
};

class Updater {
 public:
  Updater(UpdateSettings settings, Version current_version, UpdaterOptions options = {});

  // Fetches the feed (each endpoint in turn until one answers) and returns the release when
  // it is newer than the running version, or nothing when it is not.
  Expected<std::optional<AvailableUpdate>> check() const;

  // Downloads the update's package and verifies its signature; nothing touches the disk.
  Expected<VerifiedPackage> download(const AvailableUpdate& update,
                                     const DownloadObserver& observer = {}) const;

  // Checks the minisign signature (text of the signature file) of a package for `version`.
  Expected<VerifiedPackage> verify_package(std::string bytes, std::string_view signature_file,
                                           const Version& version) const;

  // Replaces the folder of the program's `executable` with the package's files, when the
  // folder is laid out as the program is shipped.
  Expected<void> install(const VerifiedPackage& package,
                         const std::filesystem::path& executable) const;

  const UpdaterOptions& options() const { return options_; }

 private:
  HttpsOptions https_options(const TransferLimits& limits, std::string accept) const;

  UpdateSettings settings_;
  Version current_version_;
  UpdaterOptions options_;
};

}  // namespace oriel::update
