#include "core/meetings/recording/track/track_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal/capture_test_support.h"
#include "core/meetings/recording/journal_so_far/saved_audio.h"
#include "testing/temp_home.h"

namespace zuvo::core::meetings::recording::track {
namespace {

using namespace std::chrono_literals;
using journal::test_support::slurp;
using journal::test_support::track_pcm;

std::span<const std::byte> bytes(const std::string& s) { return {reinterpret_cast<const std::byte*>(s.data()), s.size()}; }

// Waits until `done` holds for the status (checked on every change the thread publishes).
template <class Pred>
bool await_status(TrackWriter& writer, Pred done) {
  auto& status = *writer.status();
  std::unique_lock lock(status.mu);
  return status.changed.wait_for(lock, 10s, [&] { return done(status); });
}

class TrackWriterTest : public ::testing::Test {
 protected:
  std::shared_ptr<TrackWriter> open(const TrackWriterOptions& options = {}) {
    auto writer = track_writer_open(folder(), "mic", options);
    EXPECT_TRUE(writer.has_value()) << (writer ? "" : writer.error().code);
    return writer ? *writer : nullptr;
  }
  std::filesystem::path folder() const { return dir_.path() / "mic-capture"; }
  std::filesystem::path wav() const { return dir_.path() / "mic.wav"; }

  testing::TempDir dir_;
};

TEST_F(TrackWriterTest, AudioPushesAreCheckedBeforeTheyReachTheRing) {
  auto writer = open();
  struct Case {
    std::size_t bytes;
    std::int64_t position;
    PushResult expected;
  };
  const Case cases[] = {
      {262'144, 0, PushResult::Written},
      {262'146, 20'000, PushResult::Invalid},
      {3, 20'000, PushResult::Invalid},
      {2, -1, PushResult::Invalid},
  };
  for (const auto& c : cases) {
    const std::string pcm(c.bytes, '\0');
    EXPECT_EQ(track_push_audio(*writer, bytes(pcm), c.position), c.expected) << c.bytes << " bytes at " << c.position;
  }
  const auto done = track_finish(*writer, std::nullopt);
  EXPECT_EQ(done.snapshot.frames_appended, 131'072u);
  EXPECT_EQ(done.snapshot.dropped_chunks, 0u);
}

TEST_F(TrackWriterTest, FinishSealsTheJournalAndExportsExactlyTheAudio) {
  auto writer = open();
  const std::string first = track_pcm(0, 16'000);
  const std::string second = track_pcm(16'000, 8'000);
  ASSERT_EQ(track_push_audio(*writer, bytes(first), 250), PushResult::Written);
  ASSERT_EQ(track_push_audio(*writer, bytes(second), 1250), PushResult::Written);

  const auto done = track_finish(*writer, wav());
  ASSERT_FALSE(done.snapshot.error.has_value());
  EXPECT_TRUE(done.snapshot.sealed);
  EXPECT_EQ(done.snapshot.frames_appended, 24'000u);
  EXPECT_EQ(done.snapshot.committed_frames, 24'000u);
  EXPECT_EQ(done.snapshot.committed_end_ms, 250 + 1500);
  EXPECT_EQ(done.snapshot.part_count, 1u);
  ASSERT_TRUE(done.sealed_manifest.has_value());
  EXPECT_EQ(done.sealed_manifest->parts.front().meeting_offset_ms, 250);
  EXPECT_TRUE(done.wav_result.written());

  EXPECT_EQ(slurp(wav()), journal_so_far::wav_header(48'000) + first + second);
  auto read_back = journal::verify_capture_audio(folder());
  ASSERT_TRUE(read_back.has_value()) << read_back.error().code;
  EXPECT_TRUE(read_back->sealed);
  EXPECT_TRUE(track_writer_join(*writer, 10s));
}

TEST_F(TrackWriterTest, FlushStartsANewPartAtTheNextChunksOwnPosition) {
  auto writer = open();
  ASSERT_EQ(track_push_audio(*writer, bytes(track_pcm(0, 1600)), 0), PushResult::Written);
  const auto flushed = track_flush(*writer);
  EXPECT_EQ(flushed.committed_frames, 1600u);
  EXPECT_EQ(flushed.part_count, 1u);
  ASSERT_EQ(track_push_audio(*writer, bytes(track_pcm(1600, 1600)), 5000), PushResult::Written);
  const auto done = track_finish(*writer, std::nullopt);
  ASSERT_TRUE(done.sealed_manifest.has_value());
  ASSERT_EQ(done.sealed_manifest->parts.size(), 2u);
  EXPECT_EQ(done.sealed_manifest->parts[1].meeting_offset_ms, 5000);
  EXPECT_EQ(done.snapshot.committed_end_ms, 5100);
}

TEST_F(TrackWriterTest, AFullRingDropsChunksAndMarksTheGapBeforeTheNextOne) {
  constexpr std::int64_t kFrames = 1600;  // 100 ms
  TrackWriterOptions options;
  options.ring_capacity = 2 * (kRingHeaderBytes + kFrames * 2) + 8;  // two chunks, not three
  auto writer = open(options);
  auto& status = *writer->status();
  std::int64_t frame = 0;
  auto push_next = [&] {
    const auto result = track_push_audio(*writer, bytes(track_pcm(frame, kFrames)), frame / 16);
    frame += kFrames;
    return result;
  };
  {
    // Holding the status lock stops the journal thread at its next publish: after it took the
    // first chunk (its part file appears), the ring stays as the pushes leave it.
    std::unique_lock hold(status.mu);
    ASSERT_EQ(push_next(), PushResult::Written);
    const auto part = folder() / journal::part_file_name(0);
    for (int i = 0; i < 10'000 && !std::filesystem::exists(part); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(std::filesystem::exists(part));
    EXPECT_EQ(push_next(), PushResult::Written);
    EXPECT_EQ(push_next(), PushResult::Written);
    EXPECT_EQ(push_next(), PushResult::Dropped);
    EXPECT_EQ(push_next(), PushResult::Dropped);
  }
  EXPECT_EQ(status.dropped_chunks.load(), 2u);
  EXPECT_EQ(status.dropped_samples.load(), 2u * kFrames);
  ASSERT_TRUE(await_status(*writer, [&](const TrackWriterStatus& s) {
    return s.frames_appended == 3u * kFrames;
  }));

  // Continues in time right after the third chunk, yet the gap marker makes it a new part.
  ASSERT_EQ(track_push_audio(*writer, bytes(track_pcm(frame, kFrames)), 3 * kFrames / 16), PushResult::Written);
  const auto done = track_finish(*writer, wav());
  ASSERT_TRUE(done.sealed_manifest.has_value());
  const auto& parts = done.sealed_manifest->parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].frame_count, 3 * kFrames);
  EXPECT_EQ(parts[1].frame_count, kFrames);
  EXPECT_EQ(parts[1].meeting_offset_ms, 3 * kFrames / 16);
  EXPECT_EQ(slurp(wav()), journal_so_far::wav_header(4 * kFrames * 2) + track_pcm(0, 3 * kFrames) +
                              track_pcm(5 * kFrames, kFrames));
}

TEST_F(TrackWriterTest, FinishWithoutAudioSealsAndWritesNoWav) {
  auto writer = open();
  const auto done = track_finish(*writer, wav());
  EXPECT_TRUE(done.snapshot.sealed);
  EXPECT_EQ(done.wav_result.kind, WavResult::Kind::not_attempted);
  EXPECT_FALSE(std::filesystem::exists(wav()));
  EXPECT_EQ(track_push_audio(*writer, bytes(track_pcm(0, 16)), 0), PushResult::Closed);
}

TEST_F(TrackWriterTest, FinishAfterAJoinSendsNothing) {
  auto writer = open();
  ASSERT_EQ(track_push_audio(*writer, bytes(track_pcm(0, 160)), 0), PushResult::Written);
  ASSERT_TRUE(track_writer_join(*writer, 10s));
  const auto done = track_finish(*writer, wav());
  EXPECT_EQ(done.snapshot.frames_appended, 160u);
  EXPECT_FALSE(done.snapshot.sealed);  // leaving the loop does not seal
  EXPECT_FALSE(done.sealed_manifest.has_value());
  EXPECT_FALSE(std::filesystem::exists(wav()));
  // The journal reads back as its last checkpoint left it.
  EXPECT_TRUE(journal::open_capture_journal(folder()).has_value());
}

TEST_F(TrackWriterTest, AFailedDiskKeepsDrainingAndAnswersEveryRequest) {
  auto writer = open();
  std::filesystem::remove_all(folder());  // the part file can no longer be made
  EXPECT_EQ(track_push_audio(*writer, bytes(track_pcm(0, 160)), 0), PushResult::Written);
  ASSERT_TRUE(await_status(*writer, [](const TrackWriterStatus& s) { return s.failed; }));
  EXPECT_EQ(track_push_audio(*writer, bytes(track_pcm(160, 160)), 10), PushResult::WriterFailed);

  const auto flushed = track_flush(*writer);
  ASSERT_TRUE(flushed.error.has_value());
  EXPECT_EQ(flushed.error->code, "capture_part_unavailable");
  const auto done = track_finish(*writer, wav());
  EXPECT_EQ(done.snapshot.error->code, "capture_part_unavailable");  // the first error stays
  EXPECT_EQ(writer->status()->completed_requests, 2u);
  EXPECT_TRUE(track_writer_join(*writer, 10s));
}

TEST_F(TrackWriterTest, AnUnexpectedFailureEndsTheThreadAndReleasesWaiters) {
  TrackWriterOptions options;
  options.panic_probe = {.enabled = true, .chunk = 3};
  auto writer = open(options);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(track_push_audio(*writer, bytes(track_pcm(i * 160, 160)), i * 10), PushResult::Written);
  }
  const auto flushed = track_flush(*writer);
  ASSERT_TRUE(flushed.error.has_value());
  EXPECT_EQ(flushed.error->code, "capture_writer_panicked");
  EXPECT_FALSE(flushed.error->os_error.has_value());
  EXPECT_EQ(flushed.frames_appended, 480u);
  {
    std::lock_guard lock(writer->status()->mu);
    EXPECT_TRUE(writer->status()->finished);
    EXPECT_TRUE(writer->status()->failed);
  }
  EXPECT_EQ(track_push_audio(*writer, bytes(track_pcm(0, 160)), 100), PushResult::WriterFailed);
  EXPECT_TRUE(track_writer_join(*writer, 10s));
}

TEST_F(TrackWriterTest, AnExistingJournalIsRefusedAtOpen) {
  ASSERT_TRUE(open() != nullptr);
  auto again = track_writer_open(folder(), "mic");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, "capture_already_exists");
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::track
