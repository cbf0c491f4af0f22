#pragma once
// Audio made at test time: 16-bit PCM tones and silence, and RIFF WAV files of
// them (16-bit PCM, any channel count) to bytes or disk and back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::testing {

// sample_rate * duration_ms / 1000 samples (rounded down), mono.
std::vector<std::int16_t> sine_samples(double frequency_hz, int duration_ms, int sample_rate,
                                       double amplitude = 0.5);  // amplitude of full scale, 0..1
std::vector<std::int16_t> silence_samples(int duration_ms, int sample_rate);

struct WavAudio {
  int sample_rate = 16000;
  int channels = 1;
  std::vector<std::int16_t> samples;  // interleaved when channels > 1
  friend bool operator==(const WavAudio&, const WavAudio&) = default;
};

// Interleaves equal-length mono channels into one stereo (or wider) buffer.
std::vector<std::int16_t> interleave(const std::vector<std::vector<std::int16_t>>& channels);

std::string wav_bytes(const WavAudio& audio);  // canonical 44-byte header, then the samples
base::Status write_wav_file(const std::filesystem::path& path, const WavAudio& audio);

// Reads a 16-bit PCM WAV, skipping chunks other than "fmt " and "data".
// Fails with "invalid_wav" and a reason otherwise.
base::Result<WavAudio> parse_wav(std::string_view bytes);
base::Result<WavAudio> read_wav_file(const std::filesystem::path& path);

}  // namespace zuvo::testing
