#pragma once
// The default window icon: the program's icon resource, as RGBA pixels.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"

namespace zuvo::hub::context {

inline constexpr std::uint32_t kAppIconResource = 32512;

// Four bytes a pixel (red, green, blue, alpha), rows from the top.
struct Image {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Image&, const Image&) = default;
};

// An icon as the system hands it over: a colour bitmap of 32-bit BGRA pixels
// (absent for a monochrome icon) and a mask, one byte a pixel (0 = opaque),
// rows from the top.
struct IconBitmaps {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::vector<std::uint8_t>> color_bgra;
  std::vector<std::uint8_t> mask;
};

// Loads icon resource `id` of the program at `size` pixels square.
using IconResourceLoader = std::function<base::Result<IconBitmaps>(std::uint32_t id, std::uint32_t size)>;

// The loader for this program. This platform's program image carries no icon
// resources, so it always fails "icon_resource_missing".
IconResourceLoader program_icon_resource();

// The system's large-icon size; a metric below 1 counts as 32.
std::uint32_t large_icon_size(int system_metric);

// Fails "monochrome icons are not supported" (code "unsupported_icon") without
// a colour bitmap, "invalid_icon" when sizes disagree. An all-transparent
// colour bitmap takes its alpha from the mask.
base::Result<Image> image_from_icon(IconBitmaps icon);

// The default window icon, or nothing with a warning logged when loading fails.
std::optional<Image> load_default_window_icon(const IconResourceLoader& loader,
                                              int system_metric_cx, int system_metric_cy);

}  // namespace zuvo::hub::context
