#pragma once
// The application context: the one value the shell starts the hub from.
// Built once per process, from data fixed when the hub is built; read only
// afterwards.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hub/context/app_config.h"
#include "hub/context/asset_store.h"
#include "hub/context/permissions.h"
#include "hub/context/semantic_version.h"
#include "hub/context/window_icon.h"

namespace zuvo::hub::context {

// The stack of the thread the context is built on, and its name.
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;
inline constexpr std::string_view kContextThreadName = "zuvo-app-context";

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct AppContext {
  AppConfiguration config;
  PackageInfo package_info;
  std::optional<std::vector<std::uint8_t>> app_icon;  // absent
  std::optional<Image> default_window_icon;
  std::optional<Image> tray_icon;  // absent: start-up builds the tray icon itself
  PermissionAuthority authority;
  std::unique_ptr<AssetStore> assets;
  std::optional<std::vector<std::string_view>> extra_page_scripts;  // absent
};

// Builds the context, taking the asset store. Fails only when one of its own
// literals (development address, version, a window-label pattern) does not
// parse: a broken build, which start-up treats as the end of the process.
// A missing icon is no failure: a warning, and no default window icon.
// Call it on a thread with kContextThreadStackSize of stack.
base::Result<AppContext> generate_app_context(
    EmbeddedAssetStore assets, const IconResourceLoader& icon_loader = program_icon_resource());

}  // namespace zuvo::hub::context
