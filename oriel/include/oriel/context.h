// Everything the application is built from; laid down from compiled-in constants.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "oriel/acl.h"
#include "oriel/assets.h"
#include "oriel/config.h"
#include "oriel/icon.h"

namespace oriel {

struct Context {
  Config config;
  PackageInfo package_info;
  std::unique_ptr<AssetProvider> assets;
  std::optional<Icon> default_window_icon;
  std::optional<Icon> app_icon;
  std::unique_ptr<acl::RuntimeAuthority> authority;
  std::optional<std::string> global_interface_scripts;
};

}  // namespace oriel
