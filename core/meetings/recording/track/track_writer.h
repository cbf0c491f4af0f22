#pragma once
// `TrackWriter`: the handle through which a recording feeds one track's capture journal. Opening
// it creates the journal and starts the track's journal thread (writer/journal_thread.h); audio
// goes in through the track ring without ever waiting for the disk; flush and finish requests
// wait until the thread handled them; the join closes the writer and waits for the thread at most
// a time-out.
//
// Thread-safety: every call may come from any thread. Producers (pushes and requests) serialise
// on the producer lock; a request keeps it while it waits for room in the ring.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include "core/meetings/recording/journal/capture_error.h"
#include "core/meetings/recording/ring/capture_ring.h"
#include "core/meetings/recording/writer/journal_thread.h"
#include "core/meetings/recording/writer/track_status.h"

namespace zuvo::core::meetings::recording::track {

using writer::TrackSnapshot;
using writer::TrackWriterOptions;
using writer::TrackWriterStatus;
using writer::WavResult;

enum class PushResult : std::uint8_t { Written, Dropped, WriterFailed, Invalid, Closed };

struct TrackFinish {
  TrackSnapshot snapshot;
  std::optional<journal::Manifest> sealed_manifest;
  WavResult wav_result;
};

class TrackWriter {
 public:
  TrackWriter(const TrackWriter&) = delete;
  TrackWriter& operator=(const TrackWriter&) = delete;
  // Closes the writer and asks its thread to drain and end; joins it when it already ended,
  // otherwise leaves it to end on its own (it holds what it uses).
  ~TrackWriter();

  const std::shared_ptr<TrackWriterStatus>& status() const { return status_; }

  struct Shared;

 private:
  TrackWriter() = default;

  std::shared_ptr<TrackWriterStatus> status_;
  std::shared_ptr<Shared> shared_;
  std::mutex producer_mu_;  // guards the ring's producer end and the three values below
  std::uint64_t request_count_ = 0;
  bool overflow_ = false;
  bool closed_ = false;
  std::mutex join_mu_;  // guards thread_
  std::thread thread_;

  friend journal::CaptureResult<std::shared_ptr<TrackWriter>> track_writer_open(
      const std::filesystem::path& folder, std::string_view track_id, const TrackWriterOptions& options);
  friend PushResult track_push_audio(TrackWriter& writer, std::span<const std::byte> pcm, std::int64_t position_ms);
  friend std::uint64_t send_request(TrackWriter& writer, RecordKind kind, std::string_view payload, bool close);
  friend bool track_writer_join(TrackWriter& writer, std::chrono::milliseconds timeout);
};

// Creates the journal in `folder` (its create error is answered unchanged), the track ring and the
// status, and starts the thread "zuvo-meeting-journal"; "capture_writer_unavailable" (with the
// system's error number) when the thread cannot start.
journal::CaptureResult<std::shared_ptr<TrackWriter>> track_writer_open(const std::filesystem::path& folder,
                                                                       std::string_view track_id,
                                                                       const TrackWriterOptions& options = {});

// 16-bit mono PCM whose first frame lies at `position_ms`. Invalid: more than 262,144 bytes, an odd
// length or a negative position. Dropped: the ring was full (counted; a gap marker goes in front of
// the next chunk that fits). Never waits for the journal thread.
PushResult track_push_audio(TrackWriter& writer, std::span<const std::byte> pcm, std::int64_t position_ms);

// The journal commits its current part; the next audio starts a new part at its own position.
// Waits until handled or the thread ended.
TrackSnapshot track_flush(TrackWriter& writer);

// Seals the journal and, when `wav` is given and audio was written, exports it there; closes the
// writer for further records. Waits until handled or the thread ended.
TrackFinish track_finish(TrackWriter& writer, const std::optional<std::filesystem::path>& wav);

// Closes the writer, requests the stop and waits at most `timeout` for the thread to end; true
// (and the thread joined) when it ended, false when it still runs.
bool track_writer_join(TrackWriter& writer, std::chrono::milliseconds timeout);

using writer::track_snapshot;

}  // namespace zuvo::core::meetings::recording::track
