#pragma once
// Places microphone packets on the recording clock: positions follow the sample count exactly
// while audio flows, never move backwards, and jump forward to the wall clock after a flagged
// break or when packets arrive more than a second apart. Pure values; one per microphone stream.

#include <cstdint>

namespace zuvo::hub::meetings::recorder {

struct MicStreamClock {
  bool has_last = false;
  std::int64_t last_wall_ms = 0;
  bool anchored = false;
  std::int64_t anchor_ms = 0;
  std::int64_t samples_since_anchor = 0;
};

// The position (ms since the recording started) of a packet of `samples` 16 kHz samples that
// arrived at `wall_ms`.
std::int64_t mic_stream_position(MicStreamClock& clock, std::int64_t wall_ms, std::int64_t samples,
                                 bool discontinuity);

}  // namespace zuvo::hub::meetings::recorder
