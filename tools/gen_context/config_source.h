// The configuration record and the package information, as C++ that lays them down from
// constants (only the development address and the version are parsed at run time).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "oriel/expected.h"

namespace solvaren::tools {

struct ConfigOptions {
  std::filesystem::path config_file;
  // Build settings: a text value "$NAME" in the configuration file stands for settings[NAME].
  std::map<std::string, std::string> settings;
  // Replaces the development start address (a test build uses one that does not parse).
  std::optional<std::string> dev_url_override;
};

oriel::Expected<std::string> config_source(const ConfigOptions& options);

}  // namespace solvaren::tools
