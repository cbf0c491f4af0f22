#include "hub/meetings/recorder/mic_stream_clock.h"

#include <algorithm>
#include <limits>

namespace zuvo::hub::meetings::recorder {
namespace {

constexpr std::int64_t kSamplesPerMs = 16;
constexpr std::int64_t kArrivalGapMs = 1001;

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

}  // namespace

std::int64_t mic_stream_position(MicStreamClock& clock, std::int64_t wall_ms, std::int64_t samples,
                                 bool discontinuity) {
  const std::int64_t estimate = std::max<std::int64_t>(saturating_add(wall_ms, -(samples / kSamplesPerMs)), 0);
  const std::int64_t predicted = saturating_add(clock.anchor_ms, clock.samples_since_anchor / kSamplesPerMs);
  const bool arrival_gap = clock.has_last && saturating_add(wall_ms, -clock.last_wall_ms) >= kArrivalGapMs;

  std::int64_t position = predicted;
  const bool reanchor = discontinuity || arrival_gap ? (!clock.anchored || estimate > predicted) : !clock.anchored;
  if (reanchor) {
    clock.anchored = true;
    clock.anchor_ms = estimate;
    clock.samples_since_anchor = 0;
    position = estimate;
  }
  clock.has_last = true;
  clock.last_wall_ms = wall_ms;
  clock.samples_since_anchor = saturating_add(clock.samples_since_anchor, samples);
  return position;
}

}  // namespace zuvo::hub::meetings::recorder
