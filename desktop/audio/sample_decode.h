#pragma once
// Decoding one stored sample to a float in about -1..+1, and rounding a float back to a signed
// 16-bit sample. Pure functions.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "desktop/audio/source_format.h"

namespace zuvo::desktop::audio {

namespace detail {
inline std::uint32_t le32(const std::uint8_t* b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}
inline std::uint64_t le64(const std::uint8_t* b) {
  return std::uint64_t{le32(b)} | std::uint64_t{le32(b + 4)} << 32;
}
}  // namespace detail

// Requires `b` to hold bytes_per_sample(kind) bytes. f64 values beyond the float range come
// back as infinity, so callers treat them as non-finite. Inline: it runs once per sample.
inline float decode_sample(SourceSampleKind kind, const std::uint8_t* b) {
  switch (kind) {
    case SourceSampleKind::u8:
      return static_cast<float>(static_cast<int>(b[0]) - 128) * 0.0078125f;
    case SourceSampleKind::i16: {
      auto x = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | b[1] << 8));
      return static_cast<float>(x) * 0x1p-15f;
    }
    case SourceSampleKind::i24: {
      // The 24 bits go to the top of a 32-bit word; the arithmetic shift back sign-extends.
      auto raw = static_cast<std::int32_t>(std::uint32_t{b[0]} << 8 | std::uint32_t{b[1]} << 16 |
                                           std::uint32_t{b[2]} << 24);
      return static_cast<float>(raw >> 8) * 0x1p-23f;
    }
    case SourceSampleKind::i32:
      return static_cast<float>(static_cast<std::int32_t>(detail::le32(b))) * 0x1p-31f;
    case SourceSampleKind::f32:
      return std::bit_cast<float>(detail::le32(b));
    case SourceSampleKind::f64: {
      double x = std::bit_cast<double>(detail::le64(b));
      // Narrowing a value beyond the float range is undefined; it counts as non-finite.
      if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::infinity();
      }
      return static_cast<float>(x);
    }
  }
  return 0.0f;
}

struct Pcm16 {
  std::int16_t value = 0;
  bool clamped = false;  // rounding gave a value outside -32768..32767 (or the input was not finite)
};

// x * 32768, rounded half away from zero, clamped to the 16-bit range.
inline Pcm16 to_pcm16(float x) {
  if (!std::isfinite(x)) return {0, true};
  // Exact in double for any float, so truncating after adding a signed half rounds correctly.
  double v = static_cast<double>(x) * 32768.0;
  if (v >= 32767.5) return {32767, true};
  if (v <= -32768.5) return {-32768, true};
  return {static_cast<std::int16_t>(static_cast<std::int32_t>(v + std::copysign(0.5, v))), false};
}

}  // namespace zuvo::desktop::audio
