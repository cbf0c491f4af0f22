#pragma once
// Saved recordings of history entries: 16-bit mono PCM in a 44-byte WAV header, kept as
// "<ID>.wav" in the "history-recordings" folder. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::history_windows {

inline constexpr std::string_view kRecordingsFolderName = "history-recordings";

// A trailing odd byte is dropped.
std::string wav_from_pcm16(std::string_view samples, std::uint32_t sample_rate);

struct Pcm16 {
  std::string samples;
  std::uint32_t data_size = 0;
  std::uint32_t sample_rate = 0;
  friend bool operator==(const Pcm16&, const Pcm16&) = default;
};
// Only the layout written above (PCM, one channel, 16 bits, "data" at 36); bytes after the data
// are ignored. None otherwise.
std::optional<Pcm16> pcm16_from_wav(std::string_view wav);

}  // namespace zuvo::desktop::history_windows
