#pragma once
// The front end compiled into the hub: each file under its absolute path ("/index.html").

#include <span>
#include <string_view>

namespace zuvo::dist {

struct EmbeddedAsset {
  std::string_view path;
  std::span<const unsigned char> bytes;
};

// Table order is the order the build listed the files in.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace zuvo::dist
