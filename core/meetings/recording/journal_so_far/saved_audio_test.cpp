#include "core/meetings/recording/journal_so_far/saved_audio.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/meetings/recording/journal/capture_test_support.h"
#include "core/meetings/recording/journal/capture_writer.h"
#include "core/meetings/recording/journal_so_far/wav_export.h"
#include "testing/temp_home.h"

namespace zuvo::core::meetings::recording::journal_so_far {
namespace {

namespace fs = std::filesystem;
using journal::test_support::slurp;
using journal::test_support::track_pcm;

// A real journal: parts 0 and 1 hold frames 0..480,000 and 480,000..500,000 contiguously from
// 2,000 ms, part 2 frames 500,000..500,160 at 60,000 ms.
class SavedAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto writer = journal::create_capture_writer(folder(), "mic");
    ASSERT_TRUE(writer);
    append(*writer, 500'000, 2'000);
    ASSERT_TRUE(journal::break_capture_part(*writer));
    append(*writer, 160, 60'000);
    ASSERT_TRUE(journal::checkpoint_capture_part(*writer));
    manifest_ = writer->manifest();  // still open: the readers work while recording
    ASSERT_EQ(manifest_.parts.size(), 3u);
  }
  static void append(journal::CaptureWriter& writer, std::int64_t frames, std::int64_t meeting_ms) {
    for (std::int64_t done = 0; done < frames;) {
      const std::int64_t n = std::min<std::int64_t>(frames - done, 100'000);
      ASSERT_TRUE(journal::append_capture_pcm(writer, track_pcm(writer.frames_written(), n), meeting_ms));
      done += n;
    }
  }
  fs::path folder() const { return dir_.path() / "mic"; }
  static std::int64_t total() { return 500'160; }

  testing::TempDir dir_;
  Manifest manifest_;
};

TEST_F(SavedAudioTest, ExtentSummarisesTheParts) {
  auto extent = saved_audio_extent(manifest_);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->spans, (std::vector<SavedSpan>{{0, 480'000, 2'000}, {480'000, 20'000, 32'000}, {500'000, 160, 60'000}}));
  EXPECT_EQ(extent->saved_ms, total() / 16);
  EXPECT_EQ(extent->end_meeting_ms, 60'010);

  EXPECT_FALSE(saved_audio_extent(Manifest{1, "mic", false, {}, {}}));
  Manifest broken = manifest_;
  broken.parts.back().frame_count = -1;
  EXPECT_FALSE(saved_audio_extent(broken));
  broken.parts.back().frame_count = 16;
  broken.parts.back().meeting_offset_ms = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(saved_audio_extent(broken));
}

TEST_F(SavedAudioTest, ClipsAcrossPartsToFileAndMemory) {
  const fs::path out = dir_.path() / "clip.wav";
  ASSERT_TRUE(journal_audio_so_far(manifest_, folder(), out, 479'990, 10'020));
  const std::string expected = wav_header(20'040) + track_pcm(479'990, 10'020);
  EXPECT_TRUE(slurp(out) == expected);
  auto in_memory = journal_clip_wav(manifest_, folder(), 479'990, 10'020);
  ASSERT_TRUE(in_memory);
  EXPECT_TRUE(*in_memory == expected);

  auto one = journal_clip_wav(manifest_, folder(), 240'000, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 46u);
  EXPECT_EQ(one->substr(44), track_pcm(240'000, 1));
}

TEST_F(SavedAudioTest, ClipRanges) {
  const fs::path out = dir_.path() / "clip.wav";
  EXPECT_TRUE(journal_audio_so_far(manifest_, folder(), out, total() - 16, 16));
  EXPECT_TRUE(journal_clip_wav(manifest_, folder(), total() - 16, 16));
  const struct {
    std::int64_t first;
    std::int64_t count;
  } outside[] = {{total() - 16, 17}, {0, 0}, {-1, 2}, {std::numeric_limits<std::int64_t>::max(), 1},
                 {0, 2'147'483'630}};
  for (const auto& r : outside) {
    EXPECT_EQ(journal_audio_so_far(manifest_, folder(), out, r.first, r.count).error().code,
              "clip_outside_saved_audio")
        << r.first << "+" << r.count;
    EXPECT_EQ(journal_clip_wav(manifest_, folder(), r.first, r.count).error().code, "clip_outside_saved_audio");
  }
  EXPECT_TRUE(fs::exists(out));  // from the good clip above; range errors come before the output
  Manifest invalid = manifest_;
  invalid.parts[1].sequence = 5;
  EXPECT_EQ(journal_clip_wav(invalid, folder(), 0, 1).error().code, "invalid_capture_part");
}

TEST_F(SavedAudioTest, AChangedPartFailsEveryReaderThatTouchesIt) {
  std::string changed = slurp(folder() / "part-000001.pcm");
  changed[100] ^= 1;
  journal::test_support::put(folder() / "part-000001.pcm", changed);

  const fs::path out = dir_.path() / "clip.wav";
  EXPECT_EQ(journal_audio_so_far(manifest_, folder(), out, 479'000, 2'000).error().code, "capture_checksum_mismatch");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(journal_clip_wav(manifest_, folder(), 480'000, 1).error().code, "capture_checksum_mismatch");
  EXPECT_TRUE(journal_clip_wav(manifest_, folder(), 0, 1'000));  // part 0 is untouched

  const fs::path wav = dir_.path() / "mic.wav";
  journal::test_support::put(wav, "previous");
  EXPECT_EQ(write_capture_wav(manifest_, folder(), wav).error().code, "capture_checksum_mismatch");
  EXPECT_EQ(slurp(wav), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);  // mic/, mic.wav
}

TEST_F(SavedAudioTest, ShortPartFileIsMissingAudio) {
  fs::resize_file(folder() / "part-000002.pcm", 100);
  EXPECT_EQ(journal_clip_wav(manifest_, folder(), total() - 1, 1).error().code, "missing_committed_audio");
  EXPECT_EQ(journal_audio_so_far(manifest_, folder(), dir_.path() / "c.wav", total() - 1, 1).error().code,
            "missing_committed_audio");
}

TEST_F(SavedAudioTest, ExportWritesTheWholeTrackAndMatches) {
  const fs::path wav = dir_.path() / "mic.wav";
  journal::test_support::put(wav, "previous");
  ASSERT_TRUE(write_capture_wav(manifest_, folder(), wav));
  EXPECT_TRUE(slurp(wav) == wav_header(2 * total()) + track_pcm(0, total()));
  EXPECT_TRUE(capture_wav_matches(manifest_, wav));

  std::string changed = slurp(wav);
  changed[44 + 960'000 + 3] ^= 1;
  journal::test_support::put(wav, changed);
  EXPECT_FALSE(capture_wav_matches(manifest_, wav));
  journal::test_support::put(wav, changed.substr(0, changed.size() - 2));
  EXPECT_FALSE(capture_wav_matches(manifest_, wav));
  EXPECT_FALSE(capture_wav_matches(manifest_, dir_.path() / "absent.wav"));

  const fs::path empty_wav = dir_.path() / "empty.wav";
  journal::test_support::put(empty_wav, wav_header(0));
  EXPECT_FALSE(capture_wav_matches(Manifest{1, "mic", true, {}, {}}, empty_wav));
}

TEST(WavHeader, HasTheFixedLayout) {
  const std::string h = wav_header(32'000);
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(h, std::string("RIFF\x24\x7d\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\x3e\x00\x00"
                           "\x00\x7d\x00\x00\x02\x00\x10\x00"
                           "data\x00\x7d\x00\x00",
                           44));
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::journal_so_far
