#pragma once
// The state a track's journal thread shares with the handle that feeds it: the journal writer's
// progress and first failure, the answers of flush and finish requests, and the thread's end.
// Every member without `std::atomic` is guarded by `mu`; `changed` is notified to all after every
// record the thread handles and when it ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "core/meetings/recording/journal/capture_error.h"
#include "core/meetings/recording/journal/capture_records.h"

namespace zuvo::core::meetings::recording::writer {

using journal::CaptureError;
using journal::Manifest;

// The WAV export of a finish request.
struct WavResult {
  enum class Kind : std::uint8_t { not_attempted, done, failed };
  Kind kind = Kind::not_attempted;
  std::optional<CaptureError> error;  // failed only

  bool written() const { return kind == Kind::done; }
  friend bool operator==(const WavResult&, const WavResult&) = default;
};

// A copy of the status for readers.
struct TrackSnapshot {
  std::optional<CaptureError> error;
  std::uint64_t frames_appended = 0;
  std::uint64_t committed_frames = 0;
  std::int64_t committed_end_ms = 0;
  std::uint64_t part_count = 0;
  bool sealed = false;
  std::uint64_t dropped_samples = 0;
  std::uint64_t dropped_chunks = 0;

  friend bool operator==(const TrackSnapshot&, const TrackSnapshot&) = default;
};

inline constexpr std::string_view kWriterPanicked = "capture_writer_panicked";

struct TrackWriterStatus {
  mutable std::mutex mu;
  std::condition_variable changed;

  std::optional<CaptureError> error;
  std::uint64_t frames_appended = 0;
  std::uint64_t committed_frames = 0;
  std::int64_t committed_end_ms = 0;
  std::uint64_t part_count = 0;
  bool sealed = false;
  std::optional<Manifest> sealed_manifest;
  WavResult wav_result;
  std::uint64_t completed_requests = 0;
  bool finished = false;
  bool failed = false;
  bool stop_requested = false;

  // Lock-free copies for producers and readers that must not wait.
  std::atomic<std::uint64_t> committed_frames_now{0};
  std::atomic<bool> failed_now{false};
  std::atomic<bool> stop_requested_now{false};
  std::atomic<std::uint64_t> dropped_samples{0};
  std::atomic<std::uint64_t> dropped_chunks{0};
};

// The snapshot under the status lock.
TrackSnapshot track_snapshot(const TrackWriterStatus& status);

// End frame and meeting time (ms) where the last listed part ends; 0 without parts. The time is
// 0 for a negative frame count or on overflow.
std::uint64_t manifest_committed_frames(const Manifest& manifest);
std::int64_t manifest_committed_end_ms(const Manifest& manifest);

}  // namespace zuvo::core::meetings::recording::writer
