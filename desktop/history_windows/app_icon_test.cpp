#include "desktop/history_windows/app_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zuvo::desktop::history_windows {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::vector<std::uint8_t> image(std::uint32_t width, std::uint32_t height, auto&& pixel) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint8_t c : Rgba(pixel(x, y))) out.push_back(c);
  return out;
}

Rgba pixel_at(const std::vector<std::uint8_t>& icon, std::size_t x, std::size_t y) {
  const std::size_t i = (y * kAppIconSide + x) * 4;
  return {icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
}

TEST(AppIcon, RefusesPixelDataOfTheWrongSize) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
  } cases[] = {
      {127, 128, 127 * 128 * 4 + 1},
      {127, 128, 127 * 128 * 4 - 1},
      {0, 128, 0},
      {128, 0, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 16},  // a size whose byte count does not fit
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> pixels(c.bytes, 7);
    EXPECT_FALSE(icon_rgba_to_128(pixels, c.width, c.height)) << c.width << "x" << c.height << " " << c.bytes;
  }
  EXPECT_TRUE(icon_rgba_to_128(std::vector<std::uint8_t>(127 * 128 * 4, 7), 127, 128));
}

TEST(AppIcon, ExactSizeIsCopiedUnchanged) {
  // Colour under zero alpha survives: only resampling weights colour by alpha.
  const auto source = image(128, 128, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9, static_cast<std::uint8_t>(x ^ y)};
  });
  EXPECT_EQ(icon_rgba_to_128(source, 128, 128), source);
}

TEST(AppIcon, UniformSourcesKeepTheirColourAtAnySize) {
  struct Case {
    std::uint32_t width, height;
    Rgba colour;
  } cases[] = {
      {1, 1, {200, 100, 50, 128}},
      {300, 77, {10, 20, 30, 255}},
      {3, 500, {255, 0, 255, 1}},
  };
  for (const auto& c : cases) {
    const auto source = image(c.width, c.height, [&](auto, auto) { return c.colour; });
    const auto icon = icon_rgba_to_128(source, c.width, c.height);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->size(), kAppIconBytes);
    for (std::size_t y = 0; y < kAppIconSide; ++y)
      for (std::size_t x = 0; x < kAppIconSide; ++x)
        ASSERT_EQ(pixel_at(*icon, x, y), c.colour) << c.width << "x" << c.height << " at " << x << "," << y;
  }
}

TEST(AppIcon, FullyTransparentSourceGivesZeroBytes) {
  const auto icon = icon_rgba_to_128(image(64, 200, [](auto, auto) { return Rgba{255, 128, 9, 0}; }), 64, 200);
  ASSERT_TRUE(icon);
  EXPECT_EQ(*icon, std::vector<std::uint8_t>(kAppIconBytes, 0));
}

// A 3:2 reduction of a linear ramp: the 16 samples of output column x sit at 1.5x - 0.3125,
// 1.5x + 0.0625, 1.5x + 0.4375 and 1.5x + 0.8125 (clamped to the source at both edges), so their
// mean rounds as 1.5x + 0.25 does.
TEST(AppIcon, ReductionAveragesSixteenBilinearSamples) {
  const auto source = image(192, 192, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(191 - x), 255};
  });
  const auto icon = icon_rgba_to_128(source, 192, 192);
  ASSERT_TRUE(icon);
  const auto ramp = [](std::uint32_t at) { return static_cast<std::uint8_t>(std::lround(1.5 * at + 0.25)); };
  for (std::uint32_t y = 0; y < kAppIconSide; ++y) {
    for (std::uint32_t x = 0; x < kAppIconSide; ++x) {
      const Rgba expected{ramp(x), ramp(y), static_cast<std::uint8_t>(191 - ramp(x)), 255};
      ASSERT_EQ(pixel_at(*icon, x, y), expected) << x << "," << y;
    }
  }
}

TEST(AppIcon, TransparentPixelsLendNoColour) {
  // Left half transparent red, right half opaque blue: the seam is half transparent and stays blue.
  const auto source = image(64, 64, [](std::uint32_t x, std::uint32_t) {
    return x < 32 ? Rgba{255, 0, 0, 0} : Rgba{0, 0, 255, 255};
  });
  const auto icon = icon_rgba_to_128(source, 64, 64);
  ASSERT_TRUE(icon);
  bool seen_seam = false;
  for (std::size_t x = 0; x < kAppIconSide; ++x) {
    const Rgba p = pixel_at(*icon, x, 10);
    if (p[3] == 0) {
      EXPECT_EQ(p, (Rgba{0, 0, 0, 0})) << x;
    } else {
      EXPECT_EQ(p[0], 0) << x;
      EXPECT_EQ(p[2], 255) << x;
      seen_seam = seen_seam || p[3] < 255;
    }
  }
  EXPECT_TRUE(seen_seam);
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
