#pragma once
// System audio to the recording's format: LoopbackMixer averages the channels of each
// loopback frame, converts the mono stream to 16 kHz (an averaging decimator from higher rates,
// linear interpolation from lower ones) and rounds to 16-bit samples. Its state carries across
// packets, so packet boundaries never change the output.
//
// One mixer per capture; not for concurrent use. No call allocates; output goes into the
// caller's buffer and stops when it is full.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zuvo::core::meetings::recording {

inline constexpr std::uint64_t kLoopbackOutputRate = 16000;

enum class LoopbackSampleKind : std::uint8_t {
  float32 = 0,  // IEEE float, full scale ±1.0
  int16 = 1,    // signed 16-bit integer
};

struct LoopbackMixer {
  std::uint64_t channels = 0;    // per input frame; never 0
  std::uint64_t input_rate = 0;  // input frames per second; never 0
  std::uint64_t phase = 0;       // rate converter accumulator
  double sum = 0.0;              // inputs of the output sample being averaged (downsampling)
  double previous = 0.0;         // last input value (upsampling)
  std::uint32_t count = 0;       // inputs in `sum`
  LoopbackSampleKind sample_kind = LoopbackSampleKind::float32;
};

// A fresh mixer for a device mix format: 32 bits per sample are floats, 16 bits integers.
// Answers nothing for any other width or for 0 channels or rate (such a format is not captured).
std::optional<LoopbackMixer> loopback_mixer_for_format(std::uint64_t channels,
                                                       std::uint64_t input_rate,
                                                       std::uint32_t bits_per_sample);

// Converts the whole little-endian interleaved frames of `packet` (a trailing partial frame is
// ignored) and answers the number of samples written to `out`. Stops early, leaving the rest of
// the packet unconverted, once `out` is full.
std::size_t loopback_mix(LoopbackMixer& mixer, std::span<const std::byte> packet,
                         std::span<std::int16_t> out);

// Feeds `frames` silent input frames through the converter, for frames the device did not
// deliver; answers the number of samples written, at most out.size().
std::size_t loopback_silence(LoopbackMixer& mixer, std::uint64_t frames,
                             std::span<std::int16_t> out);

// One converter step for the mono input value `x`; writes from `write_index` while `out` has
// room and answers the new write index.
std::size_t loopback_push_sample(LoopbackMixer& mixer, double x, std::span<std::int16_t> out,
                                 std::size_t write_index);

}  // namespace zuvo::core::meetings::recording
