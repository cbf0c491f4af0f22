#pragma once
// The committed audio of a capture journal as other code uses it while the track may still be
// recording: a summary of what is saved, WAV clips of a frame range (to a file or in memory) and
// a check that a WAV file holds exactly the capture's audio. Every part touched is read whole and
// checked against its digest; only committed bytes are read and the capture folder never changes.
// Errors are code texts (base::Error::code). Thread-safe.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/meetings/recording/journal/capture_records.h"

namespace zuvo::core::meetings::recording::journal_so_far {

using journal::Manifest;

struct SavedSpan {
  std::int64_t source_start_frame = 0;
  std::int64_t frame_count = 0;
  std::int64_t meeting_offset_ms = 0;
  friend bool operator==(const SavedSpan&, const SavedSpan&) = default;
};

struct SavedAudioExtent {
  std::vector<SavedSpan> spans;   // one per part, in part order
  std::int64_t saved_ms = 0;      // frames saved / 16
  std::int64_t end_meeting_ms = 0;  // meeting time where the saved audio ends
  friend bool operator==(const SavedAudioExtent&, const SavedAudioExtent&) = default;
};

inline constexpr std::int64_t kWavMaxDataBytes = 4'294'967'259;
inline constexpr std::int64_t kClipInMemoryMaxFrames = 4'800'000;

// None when the capture has no parts or its sums overflow. The manifest is not validated here.
std::optional<SavedAudioExtent> saved_audio_extent(const Manifest& manifest);

// The 44-byte header of a 16 kHz mono 16-bit WAV file holding `data_bytes` of samples.
std::string wav_header(std::uint32_t data_bytes);

// Writes frames [first, first + count) as a WAV file at `output` (created or truncated). Range
// errors: "clip_outside_saved_audio"; output errors: "clip_unwritable"; a failed clip leaves no file.
base::Status journal_audio_so_far(const Manifest& manifest, const std::filesystem::path& folder,
                                  const std::filesystem::path& output, std::int64_t first, std::int64_t count);

// The same clip as WAV bytes in memory; at most 4,800,000 frames (300 seconds).
base::Result<std::string> journal_clip_wav(const Manifest& manifest, const std::filesystem::path& folder,
                                           std::int64_t first, std::int64_t count);

// True when the file at `wav` is the header and exactly the committed audio of every part.
bool capture_wav_matches(const Manifest& manifest, const std::filesystem::path& wav);

}  // namespace zuvo::core::meetings::recording::journal_so_far
