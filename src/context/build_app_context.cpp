// Lays the compiled-in constants down as the application context.
#include "context/build_app_context.h"

#include <memory>
#include <utility>

#include "context/generated.h"

namespace solvaren {

// Gathers the generated configuration, package information, window icon and access-control tables
// into one Context that owns the asset provider and the authority.
oriel::Context build_app_context(oriel::AssetTable assets) {
  oriel::Config config = generated::build_config();
  std::unique_ptr<oriel::AssetProvider> asset_provider =
      std::make_unique<oriel::EmbeddedAssets>(assets);
  oriel::PackageInfo package_info = generated::build_package_info();
  oriel::acl::ManifestMap manifests = generated::build_manifest_map();
  oriel::acl::ResolvedGrants grants = generated::build_resolved_grants();
  // The manifests and grants are moved into the authority.
  auto authority =
      std::make_unique<oriel::acl::RuntimeAuthority>(std::move(manifests), std::move(grants));

  // No app icon and no global interface scripts are set; the default window icon comes from the
  // generated constant.
  return oriel::Context{
      .config = std::move(config),
      .package_info = std::move(package_info),
      .assets = std::move(asset_provider),
      .default_window_icon = generated::default_window_icon(),
      .app_icon = std::nullopt,
      .authority = std::move(authority),
      .global_interface_scripts = std::nullopt,
  };
}

}  // namespace solvaren
