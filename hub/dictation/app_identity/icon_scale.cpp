#include "hub/dictation/app_identity/icon_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuvo::hub::dictation::app_identity {

std::optional<std::vector<std::uint8_t>> scale_icon_128(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                         std::uint32_t height) {
  constexpr std::uint32_t kSide = 128;
  if (width == 0 || height == 0) return std::nullopt;
  if (rgba.size() != std::uint64_t{width} * height * 4) return std::nullopt;
  if (width == kSide && height == kSide) return rgba;

  // Each target pixel averages the source area it covers, in premultiplied alpha so that
  // transparent pixels lend no colour to the edges.
  std::vector<std::uint8_t> out(kSide * kSide * 4);
  const double sx = static_cast<double>(width) / kSide;
  const double sy = static_cast<double>(height) / kSide;
  for (std::uint32_t ty = 0; ty < kSide; ++ty) {
    const double y0 = ty * sy, y1 = (ty + 1) * sy;
    for (std::uint32_t tx = 0; tx < kSide; ++tx) {
      const double x0 = tx * sx, x1 = (tx + 1) * sx;
      std::array<double, 4> sum{};
      double area = 0;
      for (auto y = static_cast<std::uint32_t>(y0); y < height && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (auto x = static_cast<std::uint32_t>(x0); x < width && x < x1; ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          if (w <= 0) continue;
          const auto* p = &rgba[(std::size_t{y} * width + x) * 4];
          const double a = p[3] / 255.0;
          sum[0] += p[0] * a * w;
          sum[1] += p[1] * a * w;
          sum[2] += p[2] * a * w;
          sum[3] += p[3] * w;
          area += w;
        }
      }
      auto* o = &out[(std::size_t{ty} * kSide + tx) * 4];
      if (area <= 0) continue;
      const double alpha = sum[3] / area;
      o[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 255.0)));
      if (alpha <= 0) continue;
      for (int c = 0; c < 3; ++c) {
        const double v = sum[c] / area / (alpha / 255.0);
        o[c] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      }
    }
  }
  return out;
}

}  // namespace zuvo::hub::dictation::app_identity
