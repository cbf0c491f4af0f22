#pragma once
// The front end compiled into the hub: each file under its absolute path
// ("/index.html") as a brotli stream, and the content-security hash sources
// ("'sha256-<base64>'") of its page scripts. All static data.

#include <span>
#include <string_view>

namespace zuvo::dist {

struct EmbeddedAsset {
  std::string_view path;
  std::span<const unsigned char> bytes;  // the brotli stream
};

struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

// Table order is the order the build listed the files in.
std::span<const EmbeddedAsset> embedded_assets();
// One for each script under /assets/, in table order; they apply to every page.
std::span<const std::string_view> page_script_hashes();
// Hashes for single pages; none in this front end.
std::span<const PageHashes> single_page_hashes();

}  // namespace zuvo::dist
