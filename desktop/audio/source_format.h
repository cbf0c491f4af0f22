#pragma once
// The resampler's own description of the interleaved frames it is fed. The codes match the
// capture layer's sample kinds, so its format converts with a static_cast; the resampler does not
// depend on the capture layer, which builds on it.

#include <cstdint>

namespace zuvo::desktop::audio {

// Little-endian sample storage: u8 (offset 128), i16, i24 packed in 3 bytes, i32, f32, f64.
enum class SourceSampleKind : std::uint8_t { u8 = 0, i16 = 1, i24 = 2, i32 = 3, f32 = 4, f64 = 5 };

struct SourceFormat {
  std::uint32_t sample_rate = 0;  // Hz
  std::uint16_t channels = 0;
  SourceSampleKind sample_kind = SourceSampleKind::i16;

  friend bool operator==(const SourceFormat&, const SourceFormat&) = default;
};

// 1, 2, 3, 4, 4, 8; 0 for a code outside the enumeration.
std::uint32_t bytes_per_sample(SourceSampleKind kind);

}  // namespace zuvo::desktop::audio
