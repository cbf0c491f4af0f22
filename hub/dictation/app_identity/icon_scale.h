#pragma once
// Scaling an icon to the 128 × 128 the history and the pill show. Pure; any thread.

#include <cstdint>
#include <optional>
#include <vector>

namespace zuvo::hub::dictation::app_identity {

// Straight-alpha RGBA `width` × `height` to 128 × 128 (an image already that size comes back
// unchanged); none for an empty image or one whose byte count is not width × height × 4.
std::optional<std::vector<std::uint8_t>> scale_icon_128(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                         std::uint32_t height);

}  // namespace zuvo::hub::dictation::app_identity
