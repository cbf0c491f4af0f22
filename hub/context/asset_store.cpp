#include "hub/context/asset_store.h"

#include "dist/embedded_assets.h"

namespace zuvo::hub::context {

std::optional<std::string> EmbeddedAssetStore::read(std::string_view path) const {
  for (const auto& asset : dist::embedded_assets()) {
    if (asset.path == path) {
      return std::string(reinterpret_cast<const char*>(asset.bytes.data()), asset.bytes.size());
    }
  }
  return std::nullopt;
}

}  // namespace zuvo::hub::context
