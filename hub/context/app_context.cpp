#include "hub/context/app_context.h"

#include "hub/context/app_identity.h"
#include "hub/context/catalogue.h"

namespace zuvo::hub::context {
namespace {

// This platform has no system large-icon metric; 0 takes the standard 32.
constexpr int kNoSystemMetric = 0;

}  // namespace

base::Result<AppContext> generate_app_context(EmbeddedAssetStore assets,
                                              const IconResourceLoader& icon_loader) {
  auto config = build_app_configuration();
  if (!config) return std::unexpected(config.error());
  auto store = std::make_unique<EmbeddedAssetStore>(assets);
  auto window_icon = load_default_window_icon(icon_loader, kNoSystemMetric, kNoSystemMetric);

  auto version = parse_semantic_version(kAppVersion);
  if (!version) return std::unexpected(version.error());
  PackageInfo package{
      .name = std::string(kProductName),
      .version = *std::move(version),
      .authors = "Kemulan Labs",
      .description = "Zuvo Hub for Windows",
      .package_name = "zuvo-hub-windows",
  };

  Catalogue catalogue = build_catalogue();
  auto grants = build_grant_table(catalogue);
  if (!grants) return std::unexpected(grants.error());
  ResolvedPermissions resolved{
      .allowed = *std::move(grants),
      .denied = {},
      .command_scopes = {},
      .global_scopes = {},
      .has_app_manifest = false,
  };

  return AppContext{
      .config = *std::move(config),
      .package_info = std::move(package),
      .app_icon = std::nullopt,
      .default_window_icon = std::move(window_icon),
      .tray_icon = std::nullopt,
      .authority = PermissionAuthority(std::move(catalogue), std::move(resolved)),
      .assets = std::move(store),
      .extra_page_scripts = std::nullopt,
  };
}

}  // namespace zuvo::hub::context
