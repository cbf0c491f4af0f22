#include "hub/context/window_icon.h"

#include <algorithm>

#include "base/log.h"

namespace zuvo::hub::context {

IconResourceLoader program_icon_resource() {
  return [](std::uint32_t id, std::uint32_t) -> base::Result<IconBitmaps> {
    return base::fail("icon_resource_missing",
                      "the program image has no icon resource " + std::to_string(id));
  };
}

std::uint32_t large_icon_size(int system_metric) {
  return system_metric < 1 ? 32u : static_cast<std::uint32_t>(system_metric);
}

base::Result<Image> image_from_icon(IconBitmaps icon) {
  if (!icon.color_bgra) return base::fail("unsupported_icon", "monochrome icons are not supported");
  const std::size_t pixels = std::size_t{icon.width} * icon.height;
  std::vector<std::uint8_t>& px = *icon.color_bgra;
  if (px.size() != pixels * 4 || icon.mask.size() != pixels) {
    return base::fail("invalid_icon", "the icon's bitmaps do not match its size");
  }
  bool no_alpha = true;
  for (std::size_t i = 0; i < pixels && no_alpha; ++i) no_alpha = px[i * 4 + 3] == 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    if (no_alpha) px[i * 4 + 3] = icon.mask[i] == 0 ? 255 : 0;
    std::swap(px[i * 4], px[i * 4 + 2]);
  }
  return Image{.rgba = std::move(px), .width = icon.width, .height = icon.height};
}

std::optional<Image> load_default_window_icon(const IconResourceLoader& loader,
                                              int system_metric_cx, int system_metric_cy) {
  const std::uint32_t cx = large_icon_size(system_metric_cx);
  const std::uint32_t cy = large_icon_size(system_metric_cy);
  auto loaded = loader(kAppIconResource, std::max(cx, cy));
  auto image = loaded ? image_from_icon(std::move(*loaded))
                      : base::Result<Image>(std::unexpected(loaded.error()));
  if (!image) {
    base::log::for_module("zuvo_hub_lib::context")
        .warn("failed to load the default window icon from the application icon resource: {}",
              image.error().message);
    return std::nullopt;
  }
  return std::move(*image);
}

}  // namespace zuvo::hub::context
