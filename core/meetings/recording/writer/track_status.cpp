#include "core/meetings/recording/writer/track_status.h"

namespace zuvo::core::meetings::recording::writer {

TrackSnapshot track_snapshot(const TrackWriterStatus& status) {
  std::lock_guard lock(status.mu);
  return TrackSnapshot{
      .error = status.error,
      .frames_appended = status.frames_appended,
      .committed_frames = status.committed_frames,
      .committed_end_ms = status.committed_end_ms,
      .part_count = status.part_count,
      .sealed = status.sealed,
      .dropped_samples = status.dropped_samples.load(std::memory_order_relaxed),
      .dropped_chunks = status.dropped_chunks.load(std::memory_order_relaxed),
  };
}

std::uint64_t manifest_committed_frames(const Manifest& manifest) {
  if (manifest.parts.empty()) return 0;
  const auto& last = manifest.parts.back();
  std::int64_t end = 0;
  if (__builtin_add_overflow(last.source_start_frame, last.frame_count, &end) || end < 0) return 0;
  return static_cast<std::uint64_t>(end);
}

std::int64_t manifest_committed_end_ms(const Manifest& manifest) {
  if (manifest.parts.empty()) return 0;
  const auto& last = manifest.parts.back();
  if (last.frame_count < 0) return 0;
  std::int64_t end = 0;
  if (__builtin_add_overflow(last.meeting_offset_ms, last.frame_count / journal::kFramesPerMs, &end)) return 0;
  return end;
}

}  // namespace zuvo::core::meetings::recording::writer
