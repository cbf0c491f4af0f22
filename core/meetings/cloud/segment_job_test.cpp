#include "core/meetings/cloud/segment_job.h"

#include <gtest/gtest.h>

namespace zuvo::core::meetings::cloud {
namespace {

TEST(SegmentJob, KeyIsTrackColonOrdinalAndTrackIsTextBeforeLastColon) {
  SegmentJob job;
  job.track_id = "mic";
  job.ordinal = 12;
  EXPECT_EQ(segment_key_text(job), "mic:12");
  EXPECT_EQ(track_of_segment_key("mic:12"), "mic");
  EXPECT_EQ(track_of_segment_key("a:b:3"), "a:b");
}

TEST(SegmentJob, TimelineGoesThroughTheLastAnchorAtOrBeforeThePoint) {
  // 3 s of samples from sample 16000; the capture jumped 500 ms ahead one second in.
  SegmentJob job;
  job.start_sample = 16'000;
  job.sample_count = 48'000;
  job.anchors = {{16'000, 1'000}, {32'000, 2'500}};
  struct Case {
    std::int64_t ms;
    std::int64_t timeline;
  };
  for (const Case c : {Case{0, 1'000}, Case{999, 1'999}, Case{1'000, 2'500}, Case{1'500, 3'000}}) {
    EXPECT_EQ(segment_ms_to_timeline(job, c.ms), c.timeline) << c.ms;
  }
  EXPECT_EQ(segment_end_on_timeline(job), 4'500);
}

}  // namespace
}  // namespace zuvo::core::meetings::cloud
