#include "hub/meetings/track/track.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::meetings {
namespace {

Track track(std::string id, TrackRole role) {
  Track t;
  t.id = std::move(id);
  t.role = role;
  return t;
}

TEST(Track, ReadsWithDefaultsAndItsOwnRules) {
  Track recorded = track("mic", TrackRole::room);
  recorded.sample_rate = 48000;
  recorded.channels = 2;
  recorded.format = "f32le";
  recorded.audio_available = false;
  recorded.intervals = {{0, 480, 0}, {-3, -5, -10}};
  Track camel = track("mic", TrackRole::near);
  const std::pair<const char*, Track> cases[] = {
      {R"({"id":"system","role":"far","intervals":[]})", track("system", TrackRole::far)},
      {R"({"id":"mic","role":{"import":null}})", track("mic", TrackRole::import)},
      {R"({"id":"mic","role":"near","sampleRate":48000,"audioAvailable":false,"meetingOffsetMs":5})", camel},
      {R"({"id":"mic","role":"room","sample_rate":48000,"channels":2,"format":"f32le","audio_available":false,
          "intervals":[{"source_start_frame":0,"frame_count":480,"meeting_offset_ms":0,"note":null},
                       [-3,-5,-10]]})",
       recorded},
      {R"(["mic","near"])", camel},
      {R"(["mic","room",48000,2,"f32le",false,[[0,480,0],[-3,-5,-10]]])", recorded},
  };
  for (const auto& [text, want] : cases) {
    auto got = read_track(nlohmann::json::parse(text));
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().text();
    EXPECT_EQ(*got, want) << text;
  }
}

TEST(Track, RefusalsCarryTheReadersMessage) {
  const std::string roles = "expected one of `near`, `far`, `room`, `import`";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"role":"near"})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id":"mic"})", "missing field `role`"},
      {R"({"id":"mic","role":"Near"})", "unknown variant `Near`, " + roles},
      {R"({"id":"mic","role":"near","sample_rate":null})", "invalid type: unit value, expected i64"},
      {R"({"id":"mic","role":"near","sample_rate":16000.0})", "invalid type: floating point `16000.0`, expected i64"},
      {R"({"id":"mic","role":"near","sample_rate":1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"id":"mic","role":"near","channels":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"mic","role":"near","audio_available":"no"})", "invalid type: string \"no\", expected a boolean"},
      {R"({"id":"mic","role":"near","format":null})", "invalid type: unit value, expected a string"},
      {R"({"id":"mic","role":"near","intervals":{}})", "invalid type: map, expected a sequence"},
      {R"({"id":"mic","role":"near","intervals":[{"source_start_frame":0,"meeting_offset_ms":0}]})",
       "missing field `frame_count`"},
      {R"({"id":"mic","role":"near","intervals":[[0,1]]})", "invalid length 2, expected struct Interval with 3 elements"},
      {R"({"id":"mic","role":"near","intervals":[[0,1,2,3]]})", "invalid length 4, expected fewer elements in array"},
      // Keys are visited in byte order: `channels` fails before `id` is looked at.
      {R"({"id":7,"channels":"two","role":"near"})", "invalid type: string \"two\", expected i64"},
      {R"(["mic"])", "invalid length 1, expected struct Track with 7 elements"},
      {R"(["mic","near",1,1,"f",true,[],8])", "invalid length 8, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct Track"},
      {"null", "invalid type: unit value, expected struct Track"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_track(nlohmann::json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
  EXPECT_EQ(read_interval(nlohmann::json::parse(R"({"source_start_frame":0,"meeting_offset_ms":0})")).error().text(),
            "missing field `frame_count`");
  EXPECT_EQ(read_track_role(nlohmann::json::parse(R"({"far":null})")).value(), TrackRole::far);
  EXPECT_EQ(read_track_role(nlohmann::json::parse(R"("Far")")).error().text(), "unknown variant `Far`, " + roles);
}

TEST(Track, JobsBuildTracksFromIntervals) {
  const std::vector<Interval> intervals = {{0, 1600, 250}, {1600, 800, 5000}};
  auto system = track_from_intervals("system", intervals, TrackRole::room);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(system->role, TrackRole::far);
  EXPECT_EQ(system->intervals, intervals);
  EXPECT_EQ(system->sample_rate, 16000);
  EXPECT_EQ(system->format, "pcm_s16le");
  EXPECT_TRUE(system->audio_available);
  EXPECT_EQ(track_from_intervals("mic", {})->role, TrackRole::near);
  EXPECT_EQ(track_from_intervals("room-1", {}, TrackRole::room)->role, TrackRole::room);
}

}  // namespace
}  // namespace zuvo::hub::meetings
