#pragma once
// One pass of a track's writer thread: every audio record of the hand-off ring goes to the track's
// `TrackWriter` at its position, with the timeline kept continuous: a gap of 1 s to 10 min before a
// chunk is filled with digital silence (pieces of at most 1 s, never more than 5 s ahead of the
// journal), a longer gap flushes the track and counts a timeline break. Each chunk (and each
// silence piece) is also offered to the live tap, and accepted audio feeds the level statistics
// and the peak RMS. For the writer thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/meetings/recording/ring/capture_ring.h"
#include "core/meetings/recording/track/track_writer.h"
#include "hub/meetings/handoff/level_stats.h"
#include "hub/meetings/handoff/live_tap.h"
#include "hub/meetings/handoff/writer_state.h"

namespace zuvo::hub::meetings::handoff {

using core::meetings::recording::CaptureRing;
using core::meetings::recording::track::TrackWriter;

inline constexpr std::int64_t kFillFromMs = 1'000;
inline constexpr std::int64_t kFillUpToMs = 600'000;
inline constexpr std::int64_t kSilencePieceFrames = 16'000;
inline constexpr std::int64_t kMaxBacklogFrames = 80'000;

struct WriterTimeline {
  bool has_anchor = false;
  std::int64_t anchor_ms = 0;
  std::int64_t frames_since_anchor = 0;
  std::int64_t frames_handed = 0;
};

// Runs until the ring answers nothing.
void hand_off_frames(CaptureRing& ring, TrackWriter& track, std::vector<std::byte>& buffer, WriterState& state,
                     std::optional<LiveTapSender>& tap, WriterTimeline& timeline, LevelStats& accumulator);

// Offers a copy of the chunk to the tap without waiting: a full tap counts the frames as dropped,
// a tap whose receiver is gone is detached.
void send_to_tap(std::optional<LiveTapSender>& tap, std::int64_t position_ms, std::span<const std::byte> pcm,
                 WriterState& state);

// The capture side's hand-over: one audio record at `position_ms`; frames the ring refuses are
// counted in `ring_dropped_frames`. One producer at a time.
bool hand_off_push(CaptureRing& ring, WriterState& state, std::span<const std::byte> pcm, std::int64_t position_ms);

}  // namespace zuvo::hub::meetings::handoff
