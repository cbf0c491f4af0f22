#include "hub/meetings/handoff/hand_off.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/meetings/recording/journal/capture_test_support.h"
#include "core/meetings/recording/journal_so_far/saved_audio.h"
#include "hub/meetings/handoff/writer_thread.h"
#include "testing/temp_home.h"

namespace zuvo::hub::meetings::handoff {
namespace {

using namespace std::chrono_literals;
namespace rec = core::meetings::recording;
using rec::journal::test_support::slurp;
using rec::journal::test_support::track_pcm;

std::span<const std::byte> bytes(const std::string& s) { return {reinterpret_cast<const std::byte*>(s.data()), s.size()}; }
std::string zeros(std::int64_t frames) { return std::string(static_cast<std::size_t>(frames * 2), '\0'); }

// One track with its journal, its hand-off ring and the writer thread's state, driven pass by pass.
struct Rig {
  Rig() {
    auto opened = rec::track::track_writer_open(dir.path() / "mic-capture", "mic");
    EXPECT_TRUE(opened.has_value());
    if (opened) track = *opened;
  }

  void push(std::int64_t first_frame, std::int64_t frames, std::int64_t position_ms) {
    ASSERT_TRUE(hand_off_push(*ring, state, bytes(track_pcm(first_frame, frames)), position_ms));
  }
  void pass() { hand_off_frames(*ring, *track, buffer, state, tap, timeline, levels); }

  // Finishes the track into its WAV file and answers the file's audio (after the header).
  std::string finish(rec::track::TrackFinish* out = nullptr) {
    auto done = rec::track::track_finish(*track, wav());
    if (out) *out = done;
    const std::string file = slurp(wav());
    return file.size() >= 44 ? file.substr(44) : std::string();
  }
  std::filesystem::path wav() const { return dir.path() / "mic.wav"; }

  testing::TempDir dir;
  std::shared_ptr<rec::track::TrackWriter> track;
  std::shared_ptr<CaptureRing> ring = rec::ring_create(rec::kCaptureRingBytes);
  WriterState state;
  std::optional<LiveTapSender> tap;
  WriterTimeline timeline;
  LevelStats levels;
  std::vector<std::byte> buffer;
};

class HandOffTest : public ::testing::Test, protected Rig {};

TEST(HandOffGapTest, GapsAreFilledWithSilenceOnlyFromOneSecond) {
  struct Case {
    std::int64_t gap_ms;
    std::int64_t silence_frames;
  };
  for (const Case c : {Case{999, 0}, Case{1000, 16'000}}) {
    SCOPED_TRACE(c.gap_ms);
    Rig rig;
    rig.push(0, 1600, 0);                   // 0..100 ms
    rig.push(1600, 1600, 100 + c.gap_ms);  // expected at 100 ms
    rig.pass();
    EXPECT_EQ(rig.state.silence_filled_frames.load(), static_cast<std::uint64_t>(c.silence_frames));
    EXPECT_EQ(rig.finish(), track_pcm(0, 1600) + zeros(c.silence_frames) + track_pcm(1600, 1600));
  }
}

TEST_F(HandOffTest, ALongGapIsFilledInOneSecondPiecesEachSentToTheTap) {
  auto [sender, receiver] = make_live_tap();
  tap.emplace(std::move(sender));
  push(0, 1600, 0);
  push(1600, 1600, 2600);  // 2.5 s after the expected 100 ms
  pass();
  EXPECT_EQ(state.silence_filled_frames.load(), 40'000u);

  std::vector<std::pair<std::int64_t, std::size_t>> seen;
  while (auto message = receiver.try_receive()) seen.emplace_back(message->position_ms, message->pcm.size() / 2);
  const std::vector<std::pair<std::int64_t, std::size_t>> expected = {
      {0, 1600}, {100, 16'000}, {1100, 16'000}, {2100, 8'000}, {2600, 1600}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(finish(), track_pcm(0, 1600) + zeros(40'000) + track_pcm(1600, 1600));
}

TEST_F(HandOffTest, AGapOfMoreThanTenMinutesBreaksTheTimeline) {
  push(0, 1600, 0);
  push(1600, 1600, 100 + 600'001);
  push(3200, 1600, 100 + 600'001 + 100);  // measured from the new anchor: no gap
  pass();
  EXPECT_EQ(state.timeline_breaks.load(), 1u);
  EXPECT_EQ(state.silence_filled_frames.load(), 0u);
  rec::track::TrackFinish done;
  EXPECT_EQ(finish(&done), track_pcm(0, 4800));
  ASSERT_TRUE(done.sealed_manifest.has_value());
  ASSERT_EQ(done.sealed_manifest->parts.size(), 2u);
  EXPECT_EQ(done.sealed_manifest->parts[1].meeting_offset_ms, 600'101);
  EXPECT_EQ(done.sealed_manifest->parts[1].frame_count, 3200);
}

TEST_F(HandOffTest, ARefusedChunkIsCountedAndTheNextOneSetsANewAnchor) {
  push(0, 1600, 0);
  const std::string odd(3, '\x01');  // the track refuses an odd length
  ASSERT_TRUE(hand_off_push(*ring, state, bytes(odd), 100));
  push(1600, 1600, 5000);  // would be a 4.9 s gap from the old anchor
  pass();
  EXPECT_EQ(state.track_refused_frames.load(), 1u);
  EXPECT_EQ(state.silence_filled_frames.load(), 0u);
  EXPECT_TRUE(timeline.has_anchor);
  EXPECT_EQ(timeline.anchor_ms, 5000);
  EXPECT_EQ(timeline.frames_since_anchor, 1600);
  EXPECT_EQ(timeline.frames_handed, 3200);
  EXPECT_EQ(finish(), track_pcm(0, 3200));
}

TEST_F(HandOffTest, AFullTapLosesChunksButTheTrackKeepsThem) {
  auto [sender, receiver] = make_live_tap(1);
  tap.emplace(std::move(sender));
  for (int i = 0; i < 3; ++i) push(i * 160, 160, i * 10);
  pass();
  EXPECT_EQ(state.tap_dropped_frames.load(), 320u);

  { auto gone = std::move(receiver); }
  push(480, 160, 30);
  pass();
  EXPECT_FALSE(tap.has_value());
  EXPECT_EQ(state.tap_dropped_frames.load(), 320u);
  EXPECT_EQ(finish(), track_pcm(0, 640));
}

TEST_F(HandOffTest, PeakLevelIsTakenOnce) {
  const std::string loud = rec::journal::test_support::constant_pcm(16'384, 320);
  ASSERT_TRUE(hand_off_push(*ring, state, bytes(loud), 0));
  pass();
  EXPECT_NEAR(state.take_peak_rms(), 0.5, 1e-9);
  EXPECT_EQ(state.take_peak_rms(), 0.0);
  EXPECT_EQ(state.levels_copy().frames, 320u);
  EXPECT_EQ(state.levels_copy().peak, 16'384);
}

TEST(WriterThreadTest, AStoppedWriterHandsOverWhatWaitsInItsRing) {
  testing::TempDir dir;
  auto track = rec::track::track_writer_open(dir.path() / "system-capture", "system");
  ASSERT_TRUE(track.has_value());
  auto writer = start_track_writer(*track, "system", std::nullopt);
  ASSERT_TRUE(writer.has_value());
  auto receiver = attach_live_tap(*writer);
  ASSERT_TRUE(receiver.has_value());
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(hand_off_push(*writer->ring(), *writer->state(), bytes(track_pcm(i * 320, 320)), i * 20));
  }
  writer->stop();
  EXPECT_FALSE(attach_live_tap(*writer).has_value());

  const auto done = rec::track::track_finish(**track, dir.path() / "system.wav");
  EXPECT_EQ(done.snapshot.frames_appended, 16'000u);
  EXPECT_EQ(slurp(dir.path() / "system.wav").substr(44), track_pcm(0, 16'000));
}

}  // namespace
}  // namespace zuvo::hub::meetings::handoff
