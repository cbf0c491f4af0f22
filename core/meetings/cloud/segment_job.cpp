#include "core/meetings/cloud/segment_job.h"

#include <fmt/format.h>

namespace zuvo::core::meetings::cloud {

std::string segment_key_text(const SegmentJob& segment) {
  return fmt::format("{}:{}", segment.track_id, segment.ordinal);
}

std::int64_t segment_ms_to_timeline(const SegmentJob& segment, std::int64_t ms) {
  const std::int64_t sample = segment.start_sample + ms * kSamplesPerMs;
  SegmentAnchor anchor{segment.start_sample, 0};
  bool found = false;
  for (const auto& a : segment.anchors) {
    if (a.sample > sample) break;
    anchor = a;
    found = true;
  }
  if (!found && !segment.anchors.empty()) anchor = segment.anchors.front();
  return anchor.timeline_ms + (sample - anchor.sample) / kSamplesPerMs;
}

std::int64_t segment_end_on_timeline(const SegmentJob& segment) {
  return segment_ms_to_timeline(segment, segment.sample_count / kSamplesPerMs);
}

std::string track_of_segment_key(const std::string& key) {
  const auto colon = key.rfind(':');
  return colon == std::string::npos ? key : key.substr(0, colon);
}

}  // namespace zuvo::core::meetings::cloud
