#pragma once
// The capture journal writer of one track: appends 16 kHz mono 16-bit audio to part files of at
// most 30 seconds, checkpoints at least once per second of new audio (part flushed, one metadata
// line appended and flushed, then `capture.json` replaced through a temporary file) and finally
// seals the journal into a full manifest. After a crash at any moment the folder reads back with
// every checkpointed byte (capture_reader.h).
//
// A writer has no lock: every call runs on the one thread that owns it. Readers may open the same
// files from other threads at any time; they use only committed bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/meetings/recording/journal/capture_error.h"
#include "core/meetings/recording/journal/capture_records.h"

namespace zuvo::core::meetings::recording::journal {

inline constexpr std::size_t kChunkMaxBytes = 262'144;

class CaptureWriter {
 public:
  CaptureWriter(CaptureWriter&&) noexcept;
  CaptureWriter& operator=(CaptureWriter&&) noexcept;
  ~CaptureWriter();

  const std::filesystem::path& folder() const;
  // The capture as committed so far (the open part appears from its first checkpoint on).
  const Manifest& manifest() const;
  // Frames handed to the journal, committed or not.
  std::int64_t frames_written() const;
  bool sealed() const;

  struct State;

 private:
  explicit CaptureWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;

  friend CaptureResult<CaptureWriter> create_capture_writer(const std::filesystem::path& folder,
                                                            std::string_view track_id);
  friend CaptureResult<void> append_capture_pcm(CaptureWriter& writer, std::string_view pcm,
                                                std::int64_t meeting_ms);
  friend CaptureResult<void> checkpoint_capture_part(CaptureWriter& writer);
  friend CaptureResult<Manifest> seal_capture(CaptureWriter& writer);
  friend CaptureResult<void> persist_capture_journal(CaptureWriter& writer);
  friend CaptureResult<void> break_capture_part(CaptureWriter& writer);
};

// Makes the folder (and its parents) and a new journal in it: "invalid_capture_track" for an empty
// track, "capture_already_exists" when `capture.json` is there, "capture_metadata_unavailable"
// when the metadata log exists or cannot be created, "capture_io_failed" otherwise.
CaptureResult<CaptureWriter> create_capture_writer(const std::filesystem::path& folder, std::string_view track_id);

// Appends little-endian 16-bit mono samples whose first frame lies at `meeting_ms`. Refuses
// ("invalid_pcm_chunk") a negative time, an odd length, more than 262,144 bytes, or a sealed
// writer. The first chunk after creation or a break starts a part at its own time
// ("overlapping_capture_parts" when that is before the previous part's end); otherwise parts follow
// on directly. Other failures: "time_overflow", "capture_part_unavailable", "capture_io_failed",
// "capture_metadata_delta_too_large"; bytes of the chunk after the failing piece are not written.
CaptureResult<void> append_capture_pcm(CaptureWriter& writer, std::string_view pcm, std::int64_t meeting_ms);

// Commits everything appended so far to the open part (a no-op when nothing is new). On failure
// the committed journal on disk stays the previous one and the next trigger retries.
CaptureResult<void> checkpoint_capture_part(CaptureWriter& writer);

// Checkpoints, closes the part, adds the last partial second to the waveform and writes the full
// manifest as `capture.json`. Returns a copy of it; sealing again rewrites the same head.
CaptureResult<Manifest> seal_capture(CaptureWriter& writer);

// Appends a metadata line when the last part or the waveform changed since the last line, then
// rewrites `capture.json`. Used by the operations above.
CaptureResult<void> persist_capture_journal(CaptureWriter& writer);

// Checkpoints and closes the open part, so that the next chunk opens a part at its own time
// (a flush request or a gap in the audio). On a checkpoint failure nothing else changes.
CaptureResult<void> break_capture_part(CaptureWriter& writer);

}  // namespace zuvo::core::meetings::recording::journal
