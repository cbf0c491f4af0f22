#pragma once
// One cut segment of a meeting track (`SegmentJob`) and its place on the meeting's timeline.
// Audio is 16 kHz mono s16le: 16 samples make one millisecond. Pure values and functions.

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::core::meetings::cloud {

inline constexpr std::int64_t kSamplesPerMs = 16;

// From `sample` on (a track sample position), the track runs on the timeline from `timeline_ms`.
struct SegmentAnchor {
  std::int64_t sample = 0;
  std::int64_t timeline_ms = 0;

  friend bool operator==(const SegmentAnchor&, const SegmentAnchor&) = default;
};

struct SegmentJob {
  std::string track_id;
  std::uint64_t ordinal = 0;       // from 0 within the track
  std::int64_t start_sample = 0;   // track sample position of the first sample
  std::int64_t sample_count = 0;
  std::vector<SegmentAnchor> anchors;  // ascending; the first lies at start_sample
  std::string audio;               // the PCM bytes
  std::string hash;                // SHA-256 of `audio`, lower-case hex
  bool wants_text = false;         // holds voice worth transcribing
};

// "{track id}:{ordinal}".
std::string segment_key_text(const SegmentJob& segment);
// Timeline ms of the point `ms` after the segment's start, through the last anchor at or before it.
std::int64_t segment_ms_to_timeline(const SegmentJob& segment, std::int64_t ms);
std::int64_t segment_end_on_timeline(const SegmentJob& segment);
// The track id of a segment key: its text before the last colon.
std::string track_of_segment_key(const std::string& key);

}  // namespace zuvo::core::meetings::cloud
