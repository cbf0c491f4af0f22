// A recording process killed at random moments: the journal it leaves must read back whole, with
// every frame it had checkpointed.

#include <algorithm>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/test_child.h"
#include "core/meetings/recording/journal/capture_reader.h"
#include "core/meetings/recording/journal/capture_test_support.h"
#include "core/meetings/recording/journal/capture_writer.h"
#include "testing/killed_writer.h"
#include "testing/temp_home.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

namespace fs = std::filesystem;
using test_support::track_pcm;

// Child: records the track's audio in chunks of random sizes, with an occasional gap, until it is
// killed; after each checkpoint it notes the frames committed so far in a side file.
int recording_child(const std::string& round_folder) {
  const fs::path round(round_folder);
  auto writer = create_capture_writer(round / "mic", "mic");
  if (!writer) return 3;
  if (!base::write_file_atomically(round / "confirmed.txt", "0")) return 4;
  std::mt19937_64 random(std::random_device{}());
  std::int64_t gaps_ms = 0;
  testing::kill_self_within(std::chrono::microseconds(600'000));
  for (;;) {
    const std::int64_t frames = std::uniform_int_distribution<std::int64_t>(1, kChunkMaxBytes / 2)(random);
    const std::int64_t written = writer->frames_written();
    if (!append_capture_pcm(*writer, track_pcm(written, frames), gaps_ms + written / kFramesPerMs)) return 5;
    if (random() % 8 == 0) {
      if (!break_capture_part(*writer)) return 6;
      gaps_ms += static_cast<std::int64_t>(random() % 2'000);
    } else if (!checkpoint_capture_part(*writer)) {
      return 7;
    }
    if (!base::write_file_atomically(round / "confirmed.txt", std::to_string(writer->frames_written()))) return 8;
  }
}
const base::test_child::Job kRecordingChild("capture_journal_recording", recording_child);

std::vector<double> expected_waveform(std::int64_t frames) {
  std::vector<double> out;
  for (std::int64_t window = 0; window + kFramesPerSecond <= frames; window += kFramesPerSecond) {
    std::int32_t peak = 0;
    for (std::int64_t i = window; i < window + kFramesPerSecond; ++i) {
      peak = std::max(peak, std::abs(static_cast<std::int32_t>(test_support::sample_at(i))));
    }
    out.push_back(peak / 32768.0);
  }
  return out;
}

TEST(CaptureJournalCrash, ARecorderKilledAtAnyMomentLosesNothingCheckpointed) {
  testing::TempDir dir;
  std::int64_t recovered_total = 0;
  for (int round = 0; round < 12; ++round) {
    const fs::path folder = dir.path() / ("round-" + std::to_string(round));
    fs::create_directories(folder);
    const int status = base::test_child::run("capture_journal_recording", folder.string());
    ASSERT_EQ(status & 0x7f, 9) << "the child was meant to be killed, it ended with " << status;

    const bool created = fs::exists(folder / "confirmed.txt");
    if (!created && !fs::exists(folder / "mic" / "capture.json")) continue;  // killed while creating
    const std::int64_t confirmed = created ? std::stoll(test_support::slurp(folder / "confirmed.txt")) : 0;

    auto manifest = verify_capture_audio(folder / "mic");
    ASSERT_TRUE(manifest) << "round " << round << ": " << manifest.error().code << " " << manifest.error().message;
    std::string audio;
    for (const auto& part : manifest->parts) {
      audio += test_support::slurp(folder / "mic" / part.relative_path).substr(0, part.byte_count);
    }
    const auto frames = static_cast<std::int64_t>(audio.size() / 2);
    EXPECT_GE(frames, confirmed) << "round " << round << ": checkpointed frames were lost";
    EXPECT_TRUE(audio == track_pcm(0, frames)) << "round " << round << ": the recovered audio differs";
    EXPECT_EQ(manifest->waveform, expected_waveform(frames)) << "round " << round;
    recovered_total += frames;
  }
  EXPECT_GT(recovered_total, 0) << "no child got a checkpoint through";
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::journal
