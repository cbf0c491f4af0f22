#include "core/meetings/recording/loopback_mix/loopback_mixer.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace zuvo::core::meetings::recording {
namespace {

std::int16_t to_sample(double value) {
  // A device can hand over NaN; it would make the conversion below undefined.
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);  // halves away from zero
  if (rounded < -32768.0) return -32768;
  if (rounded > 32767.0) return 32767;
  return static_cast<std::int16_t>(rounded);
}

std::uint32_t le32(const std::byte* at) {
  return std::to_integer<std::uint32_t>(at[0]) | std::to_integer<std::uint32_t>(at[1]) << 8 |
         std::to_integer<std::uint32_t>(at[2]) << 16 | std::to_integer<std::uint32_t>(at[3]) << 24;
}

std::int16_t le16(const std::byte* at) {
  return static_cast<std::int16_t>(std::to_integer<std::uint16_t>(at[0]) |
                                   std::to_integer<std::uint16_t>(at[1]) << 8);
}

}  // namespace

std::optional<LoopbackMixer> loopback_mixer_for_format(std::uint64_t channels,
                                                       std::uint64_t input_rate,
                                                       std::uint32_t bits_per_sample) {
  if (channels == 0 || input_rate == 0) return std::nullopt;
  LoopbackMixer mixer;
  mixer.channels = channels;
  mixer.input_rate = input_rate;
  if (bits_per_sample == 32) {
    mixer.sample_kind = LoopbackSampleKind::float32;
  } else if (bits_per_sample == 16) {
    mixer.sample_kind = LoopbackSampleKind::int16;
  } else {
    return std::nullopt;
  }
  return mixer;
}

std::size_t loopback_push_sample(LoopbackMixer& mixer, double x, std::span<std::int16_t> out,
                                 std::size_t write_index) {
  if (mixer.input_rate >= kLoopbackOutputRate) {
    mixer.sum += x;
    mixer.count += 1;
    mixer.phase += kLoopbackOutputRate;
    if (mixer.phase < mixer.input_rate) return write_index;
    mixer.phase -= mixer.input_rate;
    if (write_index < out.size()) out[write_index++] = to_sample(mixer.sum / mixer.count);
    mixer.sum = 0.0;
    mixer.count = 0;
    return write_index;
  }
  while (mixer.phase < kLoopbackOutputRate && write_index < out.size()) {
    const double t = static_cast<double>(mixer.phase) / static_cast<double>(kLoopbackOutputRate);
    out[write_index++] = to_sample(mixer.previous + t * (x - mixer.previous));
    mixer.phase += mixer.input_rate;
  }
  mixer.phase = mixer.phase >= kLoopbackOutputRate ? mixer.phase - kLoopbackOutputRate : 0;
  mixer.previous = x;
  return write_index;
}

std::size_t loopback_mix(LoopbackMixer& mixer, std::span<const std::byte> packet,
                         std::span<std::int16_t> out) {
  // A mixer without channels cannot have come from a captured format.
  if (mixer.channels == 0) std::abort();
  const std::size_t sample_bytes = mixer.sample_kind == LoopbackSampleKind::float32 ? 4 : 2;
  // Divided in two steps so that no channel count can overflow a frame size.
  const std::size_t frames = packet.size() / sample_bytes / mixer.channels;
  const double channels = static_cast<double>(mixer.channels);

  std::size_t written = 0;
  const std::byte* at = packet.data();
  for (std::size_t frame = 0; frame < frames && written < out.size(); ++frame) {
    double total = 0.0;
    for (std::uint64_t c = 0; c < mixer.channels; ++c, at += sample_bytes) {
      total += mixer.sample_kind == LoopbackSampleKind::float32
                   ? static_cast<double>(std::bit_cast<float>(le32(at))) * 32767.0
                   : static_cast<double>(le16(at));
    }
    written = loopback_push_sample(mixer, total / channels, out, written);
  }
  return written;
}

std::size_t loopback_silence(LoopbackMixer& mixer, std::uint64_t frames,
                             std::span<std::int16_t> out) {
  std::size_t written = 0;
  for (std::uint64_t frame = 0; frame < frames && written < out.size(); ++frame) {
    written = loopback_push_sample(mixer, 0.0, out, written);
  }
  return written;
}

}  // namespace zuvo::core::meetings::recording
