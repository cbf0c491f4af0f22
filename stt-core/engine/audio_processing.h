#pragma once
// The audio steps around recognition, on signed 16-bit mono samples: the energy voice check,
// the pre-processing to 16 kHz at a normalised level, and automatic gain. Loudness is the
// integrated loudness of ITU-R BS.1770 (libebur128). Pure and thread-safe; each requires a
// sample rate above 0.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zuvo::stt_core::engine {

// True at the first 100 ms window whose RMS (of full scale) reaches 0.004; false when empty.
bool speech_energy_test(std::span<const std::int16_t> samples, std::uint32_t sample_rate);

// Integrated loudness in LUFS; none when nothing survives the gates (silence, under 400 ms).
std::optional<double> integrated_loudness(std::span<const std::int16_t> samples,
                                          std::uint32_t sample_rate);

// Resampled to 16 kHz (windowed sinc), then scaled toward -23 LUFS with peaks kept below
// 0.8912509381337456 of full scale; unchanged level when loudness cannot be measured.
std::vector<std::int16_t> preprocess_audio(std::span<const std::int16_t> samples,
                                           std::uint32_t sample_rate);

// Raises quiet audio toward -23 LUFS by at most `max_gain_db`, with the same peak ceiling;
// anything else comes back as a copy. Same rate and length as the input.
std::vector<std::int16_t> auto_gain(std::span<const std::int16_t> samples,
                                    std::uint32_t sample_rate, double max_gain_db);

}  // namespace zuvo::stt_core::engine
