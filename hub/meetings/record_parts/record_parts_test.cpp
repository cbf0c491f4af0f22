#include "hub/meetings/record_parts/record_parts.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings {
namespace {

using base::codec::write_json;

TEST(RecordParts, EveryMemberWrittenNullsAndSigns) {
  struct Case {
    std::string name;
    std::string written;
    std::string text;
  };
  const Case cases[] = {
      {"zero stats", write_json(TrackCaptureStats{}),
       R"({"total_frames":0,"committed_frames":0,"timeline_end_ms":0,"parts":0,"sealed":false,)"
       R"("dropped_frames":0,"dropped_chunks":0,"failure":null,"os_error":null})"},
      {"failed stats", write_json(TrackCaptureStats{-1, 2, 3, 4, true, 5, -6, "device_lost", -2147024891}),
       R"({"total_frames":-1,"committed_frames":2,"timeline_end_ms":3,"parts":4,"sealed":true,)"
       R"("dropped_frames":5,"dropped_chunks":-6,"failure":"device_lost","os_error":-2147024891})"},
      {"control without offer", write_json(CallVideoControl{false, false, "Record video", std::nullopt, false, std::nullopt}),
       R"({"recording":false,"busy":false,"label":"Record video","notice":null,"noticeWarning":false,"shareOffer":null})"},
      {"control with offer",
       write_json(CallVideoControl{true, true, "Stop video", "Screen sharing started", true,
                                   ShareOffer{"Record the shared screen?", "Record", "Not now"}}),
       R"({"recording":true,"busy":true,"label":"Stop video","notice":"Screen sharing started","noticeWarning":true,)"
       R"("shareOffer":{"text":"Record the shared screen?","record":"Record","notNow":"Not now"}})"},
      {"time left", write_json(TimeLeftNotice{"5:00 left", "Recording stops in 5 minutes.", "5 minutes left"}),
       R"({"label":"5:00 left","notice":"Recording stops in 5 minutes.","spoken":"5 minutes left"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text) << c.name;
}

}  // namespace
}  // namespace zuvo::hub::meetings
