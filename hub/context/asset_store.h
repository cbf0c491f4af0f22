#pragma once
// The front end compiled into the hub, read by absolute path ("/l10n/en.json").
// Files are kept as brotli streams and decoded on every read; nothing is cached.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::dist {
struct EmbeddedAsset;
struct PageHashes;
}  // namespace zuvo::dist

namespace zuvo::hub::context {

struct StoredAsset {
  std::string_view path;
  std::span<const unsigned char> stream;  // as stored, not decoded
};

// Thread-safe: every operation only reads.
class AssetStore {
 public:
  virtual ~AssetStore() = default;
  // Called by the shell before it serves anything; a store may do nothing.
  virtual void setup() {}
  // The decoded file, or nothing when no file has exactly that path or its stream does not decode.
  virtual std::optional<std::string> read(std::string_view path) const = 0;
  // Every path with its stored stream, in table order.
  virtual std::vector<StoredAsset> list() const { return {}; }
  // The content-security hash sources of the scripts of every page, then those of `path` alone.
  virtual std::vector<std::string_view> page_hashes(std::string_view path) const {
    (void)path;
    return {};
  }
};

// The static tables a store reads: files, hashes for every page, hashes for single pages.
struct AssetTables {
  std::span<const dist::EmbeddedAsset> files;
  std::span<const std::string_view> page_script_hashes;
  std::span<const dist::PageHashes> single_page_hashes;
};

// The tables compiled into the hub from dist/.
AssetTables embedded_asset_tables();

// The store over static tables; it refers to them and copies nothing.
class EmbeddedAssetStore final : public AssetStore {
 public:
  EmbeddedAssetStore() : EmbeddedAssetStore(embedded_asset_tables()) {}
  explicit EmbeddedAssetStore(AssetTables tables) : tables_(tables) {}

  std::optional<std::string> read(std::string_view path) const override;
  std::vector<StoredAsset> list() const override;
  std::vector<std::string_view> page_hashes(std::string_view path) const override;

 private:
  AssetTables tables_;
};

// The whole of a brotli stream, decoded; nothing when it is damaged or cut short.
std::optional<std::string> decode_brotli(std::span<const unsigned char> stream);

}  // namespace zuvo::hub::context
