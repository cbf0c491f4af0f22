#include "core/meetings/recording/journal/capture_records.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/digest.h"
#include "core/meetings/recording/journal/capture_text.h"
#include "core/meetings/recording/journal/meeting_record_json.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

Part sample_part() {
  return Part{1, 480000, 16000, 30500, "part-000001.pcm", 32000, std::string(64, 'a'), PartUploadState::pending};
}

TEST(CaptureText, WaveformNumbers) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {1.0, "1"},
      {0.5, "0.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {std::ldexp(1.0, -15), "3.0517578125e-05"},
      {1e15, "1000000000000000"},
      {1e16, "1e+16"},
      {123.25, "123.25"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_waveform_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(CaptureText, StringsEscapeSlashesAndControls) {
  std::string out;
  append_capture_string(out, std::string("a/b\"c\\d\b\t\n\f\r\x01\x1f\xc3\xa9", 16));
  EXPECT_EQ(out, R"("a\/b\"c\\d\b\t\n\f\r\u0001\u001fé")");
}

TEST(CaptureText, RecordsHaveTheirFixedForms) {
  EXPECT_EQ(part_text(sample_part()),
            R"({"sequence":1,"sourceStartFrame":480000,"frameCount":16000,"meetingOffsetMs":30500,)"
            R"("relativePath":"part-000001.pcm","byteCount":32000,"sha256":")" +
                std::string(64, 'a') + R"(","upload":"pending"})");
  EXPECT_EQ(checkpoint_head_text(DiskCheckpoint{2, "mic", false, 0, base::sha256_hex("")}),
            R"({"schemaVersion":2,"trackID":"mic","sealed":false,"metadataBytes":0,"metadataSHA256":")" +
                base::sha256_hex("") + R"("})");
  EXPECT_EQ(metadata_line_text(MetadataDelta{std::nullopt, {0.5, 1}}), "{\"waveform\":[0.5,1]}\n");
  EXPECT_EQ(sealed_head_text(Manifest{1, "system", true, {}, {}}),
            R"({"schemaVersion":1,"trackID":"system","sealed":true,"parts":[],"waveform":[]})");
}

TEST(CaptureRecords, WrittenFormsReadBackUnchanged) {
  Manifest manifest{1, "team/mic", true, {sample_part()}, {std::ldexp(1.0, -15), 1.0}};
  manifest.parts[0].upload = PartUploadState::retryable_failed;
  const std::string text = sealed_head_text(manifest);
  EXPECT_NE(text.find(R"("team\/mic")"), std::string::npos);
  auto back = read_sealed_capture_head(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, manifest);

  auto line = read_capture_record_json<MetadataDelta>(metadata_line_text(MetadataDelta{sample_part(), {}}));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->part, sample_part());
  EXPECT_TRUE(line->waveform.empty());
}

TEST(CaptureRecords, UploadStateIsOneOfEightExactTexts) {
  const std::string prefix = part_text(sample_part()).substr(0, part_text(sample_part()).find("\"upload\""));
  auto read_upload = [&](const std::string& value) { return read_capture_record_json<Part>(prefix + "\"upload\":" + value + "}"); };
  auto fifth = read_upload("\"retryable_failed\"");
  ASSERT_TRUE(fifth);
  EXPECT_EQ(static_cast<int>(fifth->upload), 4);
  for (const char* bad : {"\"Pending\"", "\"done\"", "{\"pending\":null}", "3"}) {
    EXPECT_FALSE(read_upload(bad)) << bad;
  }
  auto unknown = read_upload("\"done\"");
  EXPECT_NE(unknown.error().message.find("skipped"), std::string::npos) << unknown.error().message;
}

TEST(CaptureRecords, MembersAreMatchedByNameOnceEach) {
  // Any order, unknown members skipped.
  auto reordered = read_capture_record_json<Version>(R"({"extra":[1,{"a":2}],"schemaVersion":2})");
  ASSERT_TRUE(reordered);
  EXPECT_EQ(reordered->schema_version, 2);
  EXPECT_FALSE(read_capture_record_json<Version>(R"({"schemaVersion":1,"schemaVersion":2})"));
  EXPECT_FALSE(read_capture_record_json<DiskCheckpoint>(R"({"schemaVersion":2,"trackID":"mic","sealed":false})"));
  EXPECT_FALSE(read_capture_record_json<MetadataDelta>(R"({})"));  // waveform is required
  EXPECT_FALSE(read_capture_record_json<Version>(R"([1])"));      // objects only
}

TEST(CaptureRecords, SealedHeadAllowsOnlyWhitespaceAfterIt) {
  const std::string head = sealed_head_text(Manifest{1, "mic", true, {}, {}});
  EXPECT_TRUE(read_sealed_capture_head(head + "\n"));
  auto second = read_sealed_capture_head(head + "{}");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, "capture_metadata_undecodable");
}

TEST(CaptureRecords, ProtectedEnvelopeIsRecognised) {
  const auto envelope = [](const std::string& profile, const std::string& ciphertext) {
    return R"({"profile":")" + profile +
           R"(","meetingID":"m","owner":"o","actor":"a","session":"s","role":"r","coordinate":"c","ciphertext":")" +
           ciphertext + R"(","note":"ignored"})";
  };
  EXPECT_TRUE(is_protected_capture(envelope("zuvo.native-meeting.1", "AAEC")));
  EXPECT_FALSE(is_protected_capture(envelope("zuvo.native-meeting.2", "AAEC")));
  EXPECT_FALSE(is_protected_capture(envelope("zuvo.native-meeting.1", "AAE")));  // not padded base64
  EXPECT_FALSE(is_protected_capture(checkpoint_head_text(DiskCheckpoint{2, "mic", false, 0, std::string(64, '0')})));
}

TEST(MeetingRecordPieces, PieceSettingsAndTranscriptEntries) {
  std::string out = "{\"id\":1";
  write_piece_settings_entry(out, PieceSettings{30000, -1}, true);
  EXPECT_EQ(out, R"({"id":1,"settings":{"pieceMs":30000,"overlapMs":-1})");
  std::string alone;
  write_piece_settings_entry(alone, PieceSettings{0, 0}, false);
  EXPECT_EQ(alone, R"("settings":{"pieceMs":0,"overlapMs":0})");

  EXPECT_EQ(transcript_entry_value("A", "hi", std::numeric_limits<double>::infinity()).dump(),
            R"({"speaker":"A","start":null,"text":"hi"})");
  EXPECT_EQ(transcript_entry_value("B", "yo", 1.5).dump(), R"({"speaker":"B","start":1.5,"text":"yo"})");
}

TEST(MeetingRecordPieces, RecordListsFailAsAWhole) {
  const std::string good = R"({"file":"a.png","start_ms":0,"end_ms":10,"width":640,"height":480})";
  auto two = read_record_list<Segment>("[" + good + "," + good + "]");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 2u);
  auto empty = read_record_list<Segment>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(read_record_list<Segment>("[" + good + R"(,{"file":"b.png","start_ms":0,"end_ms":10,"width":640}])"));
  for (const char* width : {"-1", "4294967296"}) {
    EXPECT_FALSE(read_record_list<Segment>(std::string(R"([{"file":"a","start_ms":0,"end_ms":1,"width":)") + width +
                                           R"(,"height":1}])"))
        << width;
  }
}

}  // namespace
}  // namespace zuvo::core::meetings::recording::journal
