#include "core/meetings/cloud/segment_track.h"

#include <gtest/gtest.h>

#include "base/digest.h"
#include "testing/audio_samples.h"

namespace zuvo::core::meetings::cloud {
namespace {

constexpr int kRate = 16'000;

std::string pcm(const std::vector<std::int16_t>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}
std::string voice(int ms, double amplitude = 0.1) { return pcm(testing::sine_samples(440, ms, kRate, amplitude)); }
std::string quiet(int ms) { return pcm(testing::silence_samples(ms, kRate)); }

struct Fed {
  std::vector<SegmentJob> segments;
  std::vector<VoiceChange> changes;
  TrackResult result;
};

// Feeds `audio` in 100 ms blocks on a continuous clock, then finishes.
Fed feed_all(TrackSegmenter& segmenter, const std::string& audio, bool finish = true) {
  Fed fed;
  constexpr std::size_t kBlock = 3'200;
  for (std::size_t at = 0; at < audio.size(); at += kBlock) {
    auto out = segmenter.feed(static_cast<std::int64_t>(at / 32), std::string_view(audio).substr(at, kBlock));
    if (out.voice != VoiceChange::none) fed.changes.push_back(out.voice);
    for (auto& s : out.segments) fed.segments.push_back(std::move(s));
  }
  if (finish) {
    auto done = segmenter.finish();
    for (auto& s : done.segments) fed.segments.push_back(std::move(s));
    fed.result = done.result;
  }
  return fed;
}

TEST(TrackSegmenter, CutsWhereTheRulesSayAndCoversEverySampleInOrder) {
  struct Case {
    const char* name;
    std::string audio;
    std::vector<std::int64_t> lengths_ms;
    std::vector<bool> wants_text;
  };
  const Case cases[] = {
      {"long silence is cut every 5 s", quiet(12'000), {5'000, 5'000, 2'000}, {false, false, false}},
      {"a short remark goes after a 2 s pause", voice(1'000) + quiet(3'000), {3'000, 1'000}, {true, false}},
      {"a long segment is cut at the first pause", voice(4'000) + quiet(500) + voice(1'000), {4'200, 1'300},
       {true, true}},
      {"talk without a pause is cut at 8 s", voice(10'000), {8'000, 2'000}, {true, true}},
      {"a click is not voice", voice(100) + quiet(6'000), {5'000, 1'100}, {false, false}},
  };
  for (const auto& c : cases) {
    TrackSegmenter segmenter("mic");
    const auto fed = feed_all(segmenter, c.audio);
    std::vector<std::int64_t> lengths;
    std::vector<bool> text;
    std::int64_t next = 0;
    for (std::size_t i = 0; i < fed.segments.size(); ++i) {
      const auto& s = fed.segments[i];
      lengths.push_back(s.sample_count / kSamplesPerMs);
      text.push_back(s.wants_text);
      EXPECT_EQ(s.ordinal, i) << c.name;
      EXPECT_EQ(s.start_sample, next) << c.name;
      EXPECT_EQ(s.audio, c.audio.substr(static_cast<std::size_t>(next) * 2, s.audio.size())) << c.name;
      EXPECT_EQ(s.hash, base::sha256_hex(s.audio)) << c.name;
      EXPECT_EQ(s.track_id, "mic");
      next += s.sample_count;
    }
    EXPECT_EQ(lengths, c.lengths_ms) << c.name;
    EXPECT_EQ(text, c.wants_text) << c.name;
    EXPECT_EQ(fed.result, (TrackResult{true, fed.segments.size(), next, base::sha256_hex(c.audio), std::nullopt}))
        << c.name;
  }
}

TEST(TrackSegmenter, ReportsVoiceStartingAndEnding) {
  TrackSegmenter segmenter("mic");
  const auto fed = feed_all(segmenter, voice(1'000) + quiet(1'000), false);
  EXPECT_EQ(fed.changes, (std::vector<VoiceChange>{VoiceChange::started, VoiceChange::ended}));
}

TEST(TrackSegmenter, QuietCallAudioWantsTextOnTheSystemTrackOnly) {
  // RMS about 0.0035: above the system track's level, below voice.
  const std::string audio = voice(6'000, 0.005);
  TrackSegmenter system("system");
  TrackSegmenter mic("mic");
  const auto from_system = feed_all(system, audio);
  const auto from_mic = feed_all(mic, audio);
  ASSERT_EQ(from_system.segments.size(), 2u);
  EXPECT_TRUE(from_system.segments[0].wants_text);
  ASSERT_EQ(from_mic.segments.size(), 2u);
  EXPECT_FALSE(from_mic.segments[0].wants_text);
}

TEST(TrackSegmenter, CaptureGapStartsANewAnchor) {
  TrackSegmenter segmenter("mic");
  segmenter.feed(2'000, quiet(1'000));
  segmenter.feed(3'000, quiet(500));
  segmenter.feed(7'000, quiet(500));  // 3.5 s of the capture were lost
  const auto done = segmenter.finish();
  ASSERT_EQ(done.segments.size(), 1u);
  const auto& s = done.segments[0];
  EXPECT_EQ(s.anchors, (std::vector<SegmentAnchor>{{0, 2'000}, {24'000, 7'000}}));
  EXPECT_EQ(segment_ms_to_timeline(s, 1'499), 3'499);
  EXPECT_EQ(segment_end_on_timeline(s), 7'500);
  EXPECT_EQ(segmenter.progress().cut_up_to_ms, 7'500);
}

TEST(TrackSegmenter, OddByteWaitsForTheNextBlockAndFinishIsOnce) {
  TrackSegmenter segmenter("mic");
  const std::string audio = quiet(1'000);
  segmenter.feed(0, std::string_view(audio).substr(0, 3));
  segmenter.feed(0, std::string_view(audio).substr(3));
  segmenter.mark_incomplete();
  const auto done = segmenter.finish();
  ASSERT_EQ(done.segments.size(), 1u);
  EXPECT_EQ(done.segments[0].audio, audio);
  EXPECT_FALSE(done.result.complete);
  EXPECT_EQ(done.result.covered_samples, 16'000);
  const auto again = segmenter.finish();
  EXPECT_TRUE(again.segments.empty());
  EXPECT_EQ(again.result, done.result);
  EXPECT_TRUE(segmenter.feed(1'000, audio).segments.empty());
}

TEST(TrackSegmenter, SpeakerChangeHintCutsALongEnoughSegment) {
  TrackSegmenter segmenter("system");
  segmenter.feed(0, voice(400));
  segmenter.add_cut_hint(300);  // shorter than a segment may be: ignored
  segmenter.add_cut_hint(1'500);
  const auto out = segmenter.feed(400, voice(1'200));
  ASSERT_EQ(out.segments.size(), 1u);
  EXPECT_EQ(out.segments[0].sample_count, 1'500 * kSamplesPerMs);
  const auto progress = segmenter.progress();
  EXPECT_EQ(progress.open_start_ms, 1'500);
  EXPECT_EQ(progress.segments_cut, 1u);
  EXPECT_TRUE(progress.open);
}

}  // namespace
}  // namespace zuvo::core::meetings::cloud
