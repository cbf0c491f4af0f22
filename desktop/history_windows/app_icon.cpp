#include "desktop/history_windows/app_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zuvo::desktop::history_windows {

namespace {

using Pixel = std::array<double, 4>;  // premultiplied colour, then alpha

// Sample positions of one axis: the source coordinate of sub-position `sub` of output cell `cell`,
// clamped to the source, split into the two neighbours and the weight of the second.
struct Tap {
  std::size_t near = 0;
  std::size_t far = 0;
  double weight = 0;
};

Tap tap(std::uint32_t cell, int sub, std::uint32_t size) {
  double at = ((sub + 0.5) * 0.25 + cell) * size / kAppIconSide - 0.5;
  at = std::clamp(at, 0.0, static_cast<double>(size - 1));
  const double floor = std::floor(at);
  const auto near = static_cast<std::size_t>(floor);
  return Tap{near, std::min<std::size_t>(near + 1, size - 1), at - floor};
}

std::uint8_t channel(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

}  // namespace

std::optional<std::vector<std::uint8_t>> icon_rgba_to_128(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                          std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const std::uint64_t count = std::uint64_t{width} * height;  // cannot overflow: both below 2^32
  if (count > std::numeric_limits<std::size_t>::max() / 4 || pixels.size() != count * 4) return std::nullopt;
  if (width == kAppIconSide && height == kAppIconSide) return std::vector<std::uint8_t>(pixels.begin(), pixels.end());

  // Colour is weighted by alpha so that transparent pixels lend no colour to their neighbours.
  const auto at = [&](std::size_t x, std::size_t y) {
    const std::uint8_t* p = &pixels[(y * width + x) * 4];
    const double alpha = p[3];
    return Pixel{p[0] * alpha / 255, p[1] * alpha / 255, p[2] * alpha / 255, alpha};
  };

  std::vector<std::uint8_t> out(kAppIconBytes);
  for (std::uint32_t y = 0; y < kAppIconSide; ++y) {
    for (std::uint32_t x = 0; x < kAppIconSide; ++x) {
      Pixel sum{};
      for (int i = 0; i < 4; ++i) {
        const Tap ty = tap(y, i, height);
        for (int j = 0; j < 4; ++j) {
          const Tap tx = tap(x, j, width);
          const Pixel p00 = at(tx.near, ty.near);
          const Pixel p10 = at(tx.far, ty.near);
          const Pixel p01 = at(tx.near, ty.far);
          const Pixel p11 = at(tx.far, ty.far);
          for (std::size_t c = 0; c < 4; ++c) {
            const double top = p00[c] + (p10[c] - p00[c]) * tx.weight;
            const double bottom = p01[c] + (p11[c] - p01[c]) * tx.weight;
            sum[c] += (top + (bottom - top) * ty.weight) / 16;
          }
        }
      }
      std::uint8_t* o = &out[(std::size_t{y} * kAppIconSide + x) * 4];
      const double alpha = sum[3];
      if (alpha <= 0) continue;  // fully transparent black
      for (std::size_t c = 0; c < 3; ++c) o[c] = channel(sum[c] / (alpha / 255));
      o[3] = channel(alpha);
    }
  }
  return out;
}

}  // namespace zuvo::desktop::history_windows
