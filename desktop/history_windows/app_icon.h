#pragma once
// The 128 x 128 RGBA icon that app artwork carries. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zuvo::desktop::history_windows {

inline constexpr std::uint32_t kAppIconSide = 128;
inline constexpr std::size_t kAppIconBytes = std::size_t{kAppIconSide} * kAppIconSide * 4;

// `pixels` (RGBA, 8 bits a channel, rows top to bottom) resampled to 128 x 128: each output pixel
// averages 16 bilinear samples with colour weighted by alpha. None when a side is 0 or `pixels`
// is not exactly width x height x 4 bytes.
std::optional<std::vector<std::uint8_t>> icon_rgba_to_128(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                          std::uint32_t height);

}  // namespace zuvo::desktop::history_windows
