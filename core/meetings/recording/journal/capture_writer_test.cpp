#include "core/meetings/recording/journal/capture_writer.h"

#include <gtest/gtest.h>

#include "base/digest.h"
#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal/capture_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

namespace fs = std::filesystem;
using test_support::slurp;
using test_support::track_pcm;

class CaptureWriterTest : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_.path() / "Meetings" / "m1" / "mic"; }
  CaptureWriter create() {
    auto writer = create_capture_writer(folder(), "mic");
    EXPECT_TRUE(writer) << writer.error().code;
    return std::move(*writer);
  }
  // Appends the track's next `frames` frames at `meeting_ms`.
  CaptureResult<void> append(CaptureWriter& writer, std::int64_t frames, std::int64_t meeting_ms) {
    const std::int64_t first = writer.frames_written();
    return append_capture_pcm(writer, track_pcm(first, frames), meeting_ms);
  }
  Manifest read_back() const {
    auto manifest = verify_capture_audio(folder());
    EXPECT_TRUE(manifest) << manifest.error().code << ": " << manifest.error().message;
    return manifest.value_or(Manifest{});
  }
  std::int64_t committed_frames() const {
    std::int64_t frames = 0;
    for (const auto& part : read_back().parts) frames += part.frame_count;
    return frames;
  }

  testing::TempDir dir_;
};

TEST_F(CaptureWriterTest, ANewJournalIsAnEmptyCheckpoint) {
  auto writer = create();
  EXPECT_EQ(slurp(folder() / "capture.json"),
            R"({"schemaVersion":2,"trackID":"mic","sealed":false,"metadataBytes":0,"metadataSHA256":")" +
                base::sha256_hex("") + R"("})");
  EXPECT_EQ(slurp(folder() / "capture-metadata.jsonl"), "");
  const Manifest manifest = read_back();
  EXPECT_EQ(manifest.track_id, "mic");
  EXPECT_FALSE(manifest.sealed);
  EXPECT_TRUE(manifest.parts.empty());
  EXPECT_TRUE(manifest.waveform.empty());
}

TEST_F(CaptureWriterTest, CreationRefusals) {
  EXPECT_EQ(create_capture_writer(folder(), "").error().code, "invalid_capture_track");
  { auto writer = create(); }
  EXPECT_EQ(create_capture_writer(folder(), "mic").error().code, "capture_already_exists");
  fs::remove(folder() / "capture.json");
  EXPECT_EQ(create_capture_writer(folder(), "mic").error().code, "capture_metadata_unavailable");
  test_support::put(dir_.path() / "file", "x");
  auto under_file = create_capture_writer(dir_.path() / "file" / "mic", "mic");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().code, "capture_io_failed");
  EXPECT_TRUE(under_file.error().os_error.has_value());
}

TEST_F(CaptureWriterTest, RefusedChunksWriteNothing) {
  auto writer = create();
  const struct {
    std::string pcm;
    std::int64_t meeting_ms;
  } cases[] = {{std::string(262'146, '\0'), 0},
               {std::string(262'145, '\0'), 0},
               {std::string(3, '\0'), 0},
               {std::string(4, '\0'), -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(append_capture_pcm(writer, c.pcm, c.meeting_ms).error().code, "invalid_pcm_chunk") << c.pcm.size();
  }
  EXPECT_TRUE(append_capture_pcm(writer, "", 0));
  EXPECT_FALSE(fs::exists(folder() / "part-000000.pcm"));
  ASSERT_TRUE(seal_capture(writer));
  EXPECT_EQ(append_capture_pcm(writer, std::string(2, '\0'), 0).error().code, "invalid_pcm_chunk");
}

TEST_F(CaptureWriterTest, AChunkAcrossThePartLimitRollsOverContiguously) {
  auto writer = create();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(append(writer, 131'072, 1'000));  // 786,432 bytes
  ASSERT_TRUE(append(writer, 131'072, 1'000));                               // crosses 960,000
  const Manifest manifest = read_back();
  ASSERT_EQ(manifest.parts.size(), 2u);
  EXPECT_EQ(manifest.parts[0].byte_count, 960'000);
  EXPECT_EQ(manifest.parts[0].meeting_offset_ms, 1'000);
  EXPECT_EQ(manifest.parts[1].sequence, 1);
  EXPECT_EQ(manifest.parts[1].source_start_frame, 480'000);
  EXPECT_EQ(manifest.parts[1].meeting_offset_ms, 31'000);
  EXPECT_EQ(manifest.parts[1].relative_path, "part-000001.pcm");
  EXPECT_EQ(slurp(folder() / "part-000001.pcm"), track_pcm(480'000, 4 * 131'072 - 480'000));
}

TEST_F(CaptureWriterTest, CheckpointsFollowEverySecondOfNewAudio) {
  auto writer = create();
  ASSERT_TRUE(append(writer, 16'000, 0));
  EXPECT_EQ(committed_frames(), 16'000);
  ASSERT_TRUE(append(writer, 15'999, 0));  // 31,998 bytes since the checkpoint
  EXPECT_EQ(committed_frames(), 16'000);
  ASSERT_TRUE(append(writer, 1, 0));
  EXPECT_EQ(committed_frames(), 32'000);
  ASSERT_TRUE(append(writer, 10, 0));
  ASSERT_TRUE(checkpoint_capture_part(writer));
  EXPECT_EQ(committed_frames(), 32'010);
  const auto log = slurp(folder() / "capture-metadata.jsonl");
  ASSERT_TRUE(checkpoint_capture_part(writer));  // nothing new: no line, no change
  EXPECT_EQ(slurp(folder() / "capture-metadata.jsonl"), log);
}

TEST_F(CaptureWriterTest, ABreakStartsTheNextPartAtItsOwnTime) {
  auto writer = create();
  ASSERT_TRUE(append(writer, 1'600, 500));  // 500..600 ms
  ASSERT_TRUE(break_capture_part(writer));
  EXPECT_EQ(append(writer, 16, 599).error().code, "overlapping_capture_parts");
  ASSERT_TRUE(append(writer, 16, 600));
  ASSERT_TRUE(break_capture_part(writer));
  ASSERT_TRUE(append(writer, 32, 5'000));
  const Manifest manifest = *seal_capture(writer);
  ASSERT_EQ(manifest.parts.size(), 3u);
  EXPECT_EQ(manifest.parts[1].meeting_offset_ms, 600);
  EXPECT_EQ(manifest.parts[2].meeting_offset_ms, 5'000);
  EXPECT_EQ(manifest.parts[2].source_start_frame, 1'616);
  EXPECT_EQ(read_back(), manifest);
}

TEST_F(CaptureWriterTest, SealingAddsTheLastPartialSecondAndCanBeRepeated) {
  auto writer = create();
  std::string pcm = test_support::constant_pcm(1000, 16'000);
  pcm += test_support::constant_pcm(0, 99);
  pcm += test_support::constant_pcm(-32768, 1);
  ASSERT_TRUE(append_capture_pcm(writer, pcm, 0));
  auto sealed = seal_capture(writer);
  ASSERT_TRUE(sealed);
  EXPECT_TRUE(sealed->sealed);
  EXPECT_EQ(sealed->waveform, (std::vector<double>{1000.0 / 32768.0, 1.0}));
  const auto head = slurp(folder() / "capture.json");
  EXPECT_EQ(head.rfind(R"({"schemaVersion":1,"trackID":"mic","sealed":true,"parts":[)", 0), 0u) << head;

  auto again = seal_capture(writer);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *sealed);
  EXPECT_EQ(slurp(folder() / "capture.json"), head);
  // A sealed head is read without the log.
  fs::remove(folder() / "capture-metadata.jsonl");
  EXPECT_EQ(read_back(), *sealed);
}

TEST_F(CaptureWriterTest, APartNameAlreadyTakenIsRefused) {
  auto writer = create();
  test_support::put(folder() / "part-000000.pcm", "");
  EXPECT_EQ(append(writer, 16, 0).error().code, "capture_part_unavailable");
  fs::remove(folder() / "part-000000.pcm");
  EXPECT_TRUE(append(writer, 16, 0));
}

TEST_F(CaptureWriterTest, AnUncommittedLogTailIsIgnoredAndThenCutOff) {
  auto writer = create();
  ASSERT_TRUE(append(writer, 16'000, 0));
  // As if a crash came after a line was appended but before the head named it.
  test_support::append(folder() / "capture-metadata.jsonl", "{\"waveform\":[0.5]}\n{\"torn");
  EXPECT_EQ(committed_frames(), 16'000);
  ASSERT_TRUE(append(writer, 16'000, 0));
  EXPECT_EQ(committed_frames(), 32'000);
  EXPECT_EQ(slurp(folder() / "capture-metadata.jsonl").find("torn"), std::string::npos);
}

TEST_F(CaptureWriterTest, AFailedHeadWriteKeepsTheOldHeadUntilTheNextCheckpoint) {
  auto writer = create();
  ASSERT_TRUE(append(writer, 16'000, 0));
  const auto head = slurp(folder() / "capture.json");
  fs::create_directory(folder() / ".capture.json.tmp");  // the temporary head cannot be opened
  auto failed = append(writer, 16'000, 0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "capture_io_failed");
  EXPECT_TRUE(failed.error().os_error.has_value());
  EXPECT_EQ(slurp(folder() / "capture.json"), head);
  EXPECT_EQ(committed_frames(), 16'000);

  fs::remove(folder() / ".capture.json.tmp");
  ASSERT_TRUE(append(writer, 10, 0));
  ASSERT_TRUE(checkpoint_capture_part(writer));
  EXPECT_EQ(committed_frames(), 32'010);
  EXPECT_EQ(read_back().parts.back().sha256, base::sha256_hex(track_pcm(0, 32'010)));
}

TEST_F(CaptureWriterTest, WaveformHasOneValuePerSecondOfTheTrack) {
  auto writer = create();
  ASSERT_TRUE(append_capture_pcm(writer, test_support::constant_pcm(-32768, 8'000), 0));
  ASSERT_TRUE(break_capture_part(writer));  // windows run across parts
  ASSERT_TRUE(append_capture_pcm(writer, test_support::constant_pcm(16384, 8'000), 1'000));
  ASSERT_TRUE(append_capture_pcm(writer, test_support::constant_pcm(-16384, 16'000), 1'500));
  ASSERT_TRUE(checkpoint_capture_part(writer));
  EXPECT_EQ(read_back().waveform, (std::vector<double>{1.0, 0.5}));
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::journal
