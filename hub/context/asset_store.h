#pragma once
// The front end compiled into the hub, read by absolute path ("/l10n/en.json").

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::hub::context {

class AssetStore {
 public:
  virtual ~AssetStore() = default;
  // The file's bytes, or nothing when the store has no file at exactly that path.
  virtual std::optional<std::string> read(std::string_view path) const = 0;
};

// The store over the files embedded at build time.
class EmbeddedAssetStore final : public AssetStore {
 public:
  std::optional<std::string> read(std::string_view path) const override;
};

}  // namespace zuvo::hub::context
