#include "core/meetings/recording/journal_so_far/wav_export.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::core::meetings::recording::journal_so_far {
namespace {

namespace fs = std::filesystem;
using journal::Manifest;

// The export of real audio, and a changed part, are covered with the saved-audio readers.
TEST(WavExport, SizeAndDestinationLimits) {
  testing::TempDir dir;
  const auto huge = [](std::int64_t bytes) {
    Manifest m{1, "mic", true, {}, {}};
    std::int64_t frames = 0;
    for (std::int64_t left = bytes / 2; left > 0;) {
      const std::int64_t n = std::min<std::int64_t>(left, journal::kPartMaxFrames);
      const auto seq = static_cast<std::int64_t>(m.parts.size());
      m.parts.push_back(journal::Part{seq, frames, n, frames / 16, journal::part_file_name(seq), 2 * n,
                                      std::string(64, 'a'), journal::PartUploadState::pending});
      frames += n;
      left -= n;
    }
    return m;
  };
  const fs::path destination = dir.path() / "out.wav";
  EXPECT_EQ(write_capture_wav(huge(4'294'967'260), dir.path(), destination).error().code, "wav_requires_rollover");
  // Within the limit the export goes on to the audio (absent here) and leaves nothing behind.
  EXPECT_EQ(write_capture_wav(huge(4'294'967'258), dir.path(), destination).error().code, "capture_file_unavailable");
  EXPECT_TRUE(fs::is_empty(dir.path()));

  const Manifest empty{1, "mic", true, {}, {}};
  EXPECT_EQ(write_capture_wav(empty, dir.path(), "out.wav").error().code, "wav_unwritable");
  EXPECT_EQ(write_capture_wav(empty, dir.path(), dir.path() / "absent" / "out.wav").error().code, "wav_unwritable");
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::journal_so_far
