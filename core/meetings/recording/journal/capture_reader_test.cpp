#include "core/meetings/recording/journal/capture_reader.h"

#include <limits>

#include <gtest/gtest.h>

#include "base/digest.h"
#include "core/meetings/recording/journal/capture_test_support.h"
#include "core/meetings/recording/journal/capture_text.h"
#include "testing/temp_home.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

namespace fs = std::filesystem;
using test_support::put;
using test_support::track_pcm;

// Lays journals out by hand, the way the writer would, to reach every rule of the reader.
class CaptureReaderTest : public ::testing::Test {
 protected:
  fs::path at(std::string_view name) const { return dir_.path() / name; }

  static Part part_of(std::int64_t sequence, std::int64_t first_frame, std::int64_t frames, std::int64_t offset_ms) {
    return Part{sequence,
                first_frame,
                frames,
                offset_ms,
                part_file_name(sequence),
                frames * 2,
                base::sha256_hex(track_pcm(first_frame, frames)),
                PartUploadState::pending};
  }
  // Writes the part files of `parts` with the track's audio.
  void put_audio(const std::vector<Part>& parts) const {
    for (const auto& p : parts) put(at(p.relative_path), track_pcm(p.source_start_frame, p.frame_count));
  }
  // A log of `lines`, committed up to `committed` bytes (all when negative).
  void put_open(const std::string& log, std::int64_t committed = -1, std::string digest = {}) const {
    if (committed < 0) committed = static_cast<std::int64_t>(log.size());
    if (digest.empty()) digest = base::sha256_hex(log.substr(0, static_cast<std::size_t>(committed)));
    put(at("capture-metadata.jsonl"), log);
    put(at("capture.json"), checkpoint_head_text(DiskCheckpoint{2, "mic", false, committed, digest}));
  }
  std::string code_of_open() const {
    auto r = open_capture_journal(dir_.path());
    return r ? "" : r.error().code;
  }

  testing::TempDir dir_;
};

TEST_F(CaptureReaderTest, AnEmptyOpenJournalHasNoParts) {
  put_open("");
  auto manifest = open_capture_journal(dir_.path());
  ASSERT_TRUE(manifest) << manifest.error().code;
  EXPECT_EQ(manifest->track_id, "mic");
  EXPECT_TRUE(manifest->parts.empty());
  EXPECT_TRUE(manifest->waveform.empty());
}

TEST_F(CaptureReaderTest, ReplayAppendsAndGrowsTheLastPart) {
  const Part first = part_of(0, 0, 100, 0);
  Part grown = part_of(0, 0, 200, 0);
  const Part second = part_of(1, 200, 50, 1'000);
  put_audio({grown, second});
  put_open(metadata_line_text({first, {0.25}}) + metadata_line_text({grown, {}}) + metadata_line_text({second, {0.5}}) +
           "{\"waveform\":[0.75]}\n{\"torn");  // the torn tail lies past the committed length
  std::string log = test_support::slurp(at("capture-metadata.jsonl"));
  put_open(log, static_cast<std::int64_t>(log.find("{\"torn")));
  auto manifest = verify_capture_audio(dir_.path());
  ASSERT_TRUE(manifest) << manifest.error().code << " " << manifest.error().message;
  EXPECT_EQ(manifest->parts, (std::vector<Part>{grown, second}));
  EXPECT_EQ(manifest->waveform, (std::vector<double>{0.25, 0.5, 0.75}));
}

TEST_F(CaptureReaderTest, ReplayOrderErrors) {
  const Part first = part_of(0, 0, 200, 0);
  Part fewer = part_of(0, 0, 100, 0);
  Part moved = part_of(0, 0, 300, 5);
  const Part skipped = part_of(2, 200, 10, 100);
  for (const Part& bad : {fewer, moved, skipped}) {
    put_open(metadata_line_text({first, {}}) + metadata_line_text({bad, {}}));
    EXPECT_EQ(code_of_open(), "invalid_capture_metadata_order") << part_text(bad);
  }
}

TEST_F(CaptureReaderTest, CommittedLogChecks) {
  const std::string line = metadata_line_text({part_of(0, 0, 10, 0), {}});
  put_open(line + line, static_cast<std::int64_t>(line.size() + 5));  // ends inside a line
  EXPECT_EQ(code_of_open(), "capture_metadata_checksum_mismatch");

  std::string upper = base::sha256_hex(line, true);
  put_open(line, -1, upper);  // passes the checkpoint check, fails the digest
  EXPECT_EQ(code_of_open(), "capture_metadata_checksum_mismatch");

  put_open(line, -1, std::string(64, '0'));
  EXPECT_EQ(code_of_open(), "capture_metadata_checksum_mismatch");

  put_open("{\"waveform\":[]}\nnot json\n");
  EXPECT_EQ(code_of_open(), "capture_metadata_undecodable");

  put_open(line);
  put(at("capture-metadata.jsonl"), line.substr(0, 10));
  EXPECT_EQ(code_of_open(), "missing_capture_metadata");
  fs::remove(at("capture-metadata.jsonl"));
  EXPECT_EQ(code_of_open(), "capture_file_unavailable");
}

TEST_F(CaptureReaderTest, CheckpointBounds) {
  const auto head = [&](std::int64_t bytes, const std::string& track, const std::string& digest) {
    put(at("capture-metadata.jsonl"), "");
    put(at("capture.json"), checkpoint_head_text(DiskCheckpoint{2, track, false, bytes, digest}));
    return code_of_open();
  };
  const std::string digest = base::sha256_hex("");
  EXPECT_EQ(head(-1, "mic", digest), "invalid_capture_checkpoint");
  EXPECT_EQ(head(0, "", digest), "invalid_capture_checkpoint");
  EXPECT_EQ(head(0, "mic", digest.substr(1)), "invalid_capture_checkpoint");
  EXPECT_EQ(head(16'777'216, "mic", digest), "invalid_capture_checkpoint");
  // 64 characters as a user sees them, though more bytes: checked against the digest instead.
  EXPECT_EQ(head(0, "mic", "\xc3\xa9" + digest.substr(1)), "capture_metadata_checksum_mismatch");
}

TEST_F(CaptureReaderTest, MetadataLineLengthLimit) {
  const std::string open = "{\"waveform\":[]";
  const auto line_of = [&](std::size_t total) { return open + std::string(total - open.size() - 2, ' ') + "}\n"; };
  put_open(line_of(65'536));
  EXPECT_EQ(code_of_open(), "");
  put_open(line_of(65'537));
  EXPECT_EQ(code_of_open(), "invalid_capture_metadata_delta");
  put_open(open + std::string(70'000, ' '));  // never finished
  EXPECT_EQ(code_of_open(), "invalid_capture_metadata_delta");
}

TEST_F(CaptureReaderTest, HeadSizeLimit) {
  const std::string head = sealed_head_text(Manifest{1, "mic", true, {}, {}});
  put(at("capture.json"), head + std::string(16'777'216 - head.size(), ' '));
  EXPECT_EQ(code_of_open(), "");
  put(at("capture.json"), head + std::string(16'777'217 - head.size(), ' '));
  EXPECT_EQ(code_of_open(), "capture_metadata_too_large");
}

TEST_F(CaptureReaderTest, HeadKinds) {
  put(at("capture.json"), sealed_head_text(Manifest{1, "mic", true, {}, {1.5, -0.25, 0.5}}));
  auto sealed = open_capture_journal(dir_.path());  // no log needed
  ASSERT_TRUE(sealed);
  EXPECT_TRUE(sealed->sealed);
  EXPECT_EQ(sealed->waveform, (std::vector<double>{1.0, 0.0, 0.5}));

  const struct {
    std::string text;
    const char* code;
  } cases[] = {
      {R"({"schemaVersion":3,"trackID":"mic"})", "unsupported_capture_journal"},
      {sealed_head_text(Manifest{1, "", true, {}, {}}), "unsupported_capture_journal"},
      {R"({"schemaVersion":1,"trackID":"mic"})", "capture_metadata_undecodable"},
      {R"({"trackID":"mic"})", "capture_metadata_undecodable"},
      {"", "capture_metadata_undecodable"},
      {R"({"profile":"zuvo.native-meeting.1","meetingID":"m","owner":"o","actor":"a","session":"s","role":"r",)"
       R"("coordinate":"c","ciphertext":"AAEC","schemaVersion":1})",
       "protected_capture"},
  };
  for (const auto& c : cases) {
    put(at("capture.json"), c.text);
    EXPECT_EQ(code_of_open(), c.code) << c.text;
  }
}

TEST_F(CaptureReaderTest, InputsThatAreNotPlainFiles) {
  EXPECT_EQ(code_of_open(), "capture_file_unavailable");
  fs::create_directory(at("capture.json"));
  EXPECT_EQ(code_of_open(), "capture_input_not_regular");
  fs::remove(at("capture.json"));
  put(at("real.json"), sealed_head_text(Manifest{1, "mic", true, {}, {}}));
  fs::create_symlink(at("real.json"), at("capture.json"));
  EXPECT_EQ(code_of_open(), "capture_file_unavailable");
}

TEST_F(CaptureReaderTest, ValidationRules) {
  const Part good = part_of(0, 0, 16, 10);
  const auto with = [&](auto change) {
    Manifest m{1, "mic", true, {good, part_of(1, 16, 32, 11)}, {}};
    change(m.parts[1]);
    return validate_capture_manifest(m);
  };
  EXPECT_TRUE(with([](Part&) {}));
  const struct {
    const char* what;
    void (*change)(Part&);
  } broken[] = {
      {"sequence", [](Part& p) { p.sequence = 2; }},
      {"start frame", [](Part& p) { p.source_start_frame = 17; }},
      {"no frames", [](Part& p) { p.frame_count = 0, p.byte_count = 0; }},
      {"too many frames", [](Part& p) { p.frame_count = 480'001, p.byte_count = 960'002; }},
      {"bytes", [](Part& p) { p.byte_count = 63; }},
      {"earlier than the previous end", [](Part& p) { p.meeting_offset_ms = 10; }},
      {"name", [](Part& p) { p.relative_path = "part-1.pcm"; }},
      {"digest length", [](Part& p) { p.sha256.pop_back(); }},
      {"digest digit", [](Part& p) { p.sha256[3] = 'g'; }},
  };
  for (const auto& b : broken) {
    auto r = with(b.change);
    ASSERT_FALSE(r) << b.what;
    EXPECT_EQ(r.error().code, "invalid_capture_part") << b.what;
  }
  auto upper = with([](Part& p) { p.sha256 = base::sha256_hex(track_pcm(16, 32), true); });
  EXPECT_TRUE(upper);
  Manifest late{1, "mic", true, {part_of(0, 0, 16, std::numeric_limits<std::int64_t>::max())}, {}};
  EXPECT_EQ(validate_capture_manifest(late).error().code, "time_overflow");
  EXPECT_EQ(validate_capture_manifest(Manifest{2, "mic", true, {}, {}}).error().code, "unsupported_capture_journal");
}

TEST_F(CaptureReaderTest, AudioVerification) {
  Part first = part_of(0, 0, 100, 0);
  const Part second = part_of(1, 100, 100, 100);
  put_audio({first, second});
  test_support::append(at(first.relative_path), "uncommitted tail");
  put(at("capture.json"), sealed_head_text(Manifest{1, "mic", true, {first, second}, {}}));
  EXPECT_TRUE(verify_capture_audio(dir_.path()));

  // An uppercase digest passes validation but never matches.
  Part upper = first;
  upper.sha256 = base::sha256_hex(track_pcm(0, 100), true);
  put(at("capture.json"), sealed_head_text(Manifest{1, "mic", true, {upper, second}, {}}));
  EXPECT_TRUE(open_capture_journal(dir_.path()));
  EXPECT_EQ(verify_capture_audio(dir_.path()).error().code, "capture_checksum_mismatch");

  put(at("capture.json"), sealed_head_text(Manifest{1, "mic", true, {first, second}, {}}));
  std::string changed = track_pcm(100, 100);
  changed[7] ^= 1;
  put(at(second.relative_path), changed);
  EXPECT_EQ(verify_capture_audio(dir_.path()).error().code, "capture_checksum_mismatch");
  put(at(second.relative_path), track_pcm(100, 99));
  EXPECT_EQ(verify_capture_audio(dir_.path()).error().code, "missing_committed_audio");
  fs::remove(at(second.relative_path));
  EXPECT_EQ(verify_capture_audio(dir_.path()).error().code, "capture_file_unavailable");
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::journal
