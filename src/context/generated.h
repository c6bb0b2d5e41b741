// The constants that the build generates from config/.
#pragma once

#include "oriel/acl.h"
#include "oriel/assets.h"
#include "oriel/config.h"
#include "oriel/icon.h"

namespace solvaren::generated {

// Configuration record and package information (config/).
oriel::Config build_config();
oriel::PackageInfo build_package_info();
// The compiled-in pages.
extern const oriel::AssetTable kAssetTable;
// The default window icon: 256 by 256 RGBA pixels.
oriel::Icon default_window_icon();
// Access control: the permission manifests and the grants of the capabilities.
oriel::acl::ManifestMap build_manifest_map();
oriel::acl::ResolvedGrants build_resolved_grants();

}  // namespace solvaren::generated
