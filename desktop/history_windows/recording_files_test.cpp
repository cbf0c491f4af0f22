#include "desktop/history_windows/recording_files.h"

#include <string>

#include <gtest/gtest.h>

#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/recovered_entry.h"

namespace zuvo::desktop::history_windows {
namespace {

TEST(RecordingFiles, Wav) {
  const std::string wav = wav_from_pcm16(std::string("\x01\x02\x03", 3), 16000);
  ASSERT_EQ(wav.size(), 46u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(static_cast<unsigned char>(wav[4]), 38);
  EXPECT_EQ(static_cast<unsigned char>(wav[40]), 2);
  auto back = pcm16_from_wav(wav + "trailing");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (Pcm16{std::string("\x01\x02", 2), 2, 16000}));

  std::string stereo = wav;
  stereo[22] = 2;
  std::string eight_bit = wav;
  eight_bit[34] = 8;
  std::string overrun = wav;
  overrun[40] = 4;
  for (const auto& bad : {stereo, eight_bit, overrun, wav.substr(0, 43)}) EXPECT_FALSE(pcm16_from_wav(bad));
}

TEST(RecordingFiles, IdsAndTimes) {
  EXPECT_EQ(recording_file_name("0f8fad5b-d9cb-469f-a165-70867728950e"), "0F8FAD5B-D9CB-469F-A165-70867728950E.wav");
  EXPECT_EQ(history_id_lower("0F8FAD5B-D9CB-469F-A165-70867728950E"), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_FALSE(history_id_lower("0F8FAD5B-D9CB-469F-A165-70867728950"));
  std::array<std::uint8_t, 16> zero{};
  EXPECT_EQ(uuid_v4_text(zero), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(local_rfc3339_millis(0, 60), "1970-01-01T01:00:00.000+01:00");
  EXPECT_EQ(local_rfc3339_millis(-1, 0), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ(local_rfc3339_millis(0, -2000), "1969-12-31T06:00:00.000-18:00");
  EXPECT_EQ(format_utc_time_text(1'500, true), "1970-01-01T00:00:01.500Z");
}

TEST(RecoveredEntry, ExactText) {
  RecoveryTakeFacts facts;
  facts.started_at_seconds = 1'700'000'000.25;
  facts.sample_rate = 8000;
  facts.account_scope = "acct";
  facts.journal_environment = "prod";
  facts.translate_target = "de";
  facts.cloud_route = "async";
  facts.requires_local = false;
  auto entry = kept_recording_entry("0F8FAD5B-D9CB-469F-A165-70867728950E", facts, 16001, 5, 1500);
  ASSERT_TRUE(entry);
  EXPECT_EQ(compact_json_text(*entry),
            R"({"chars":0,"cloudRequest":{"route":"async","takeId":"0f8fad5b-d9cb-469f-a165-70867728950e"},)"
            R"("date":"2023-11-15T16:13:20.250+18:00","engine":"kept-from-saved-recordings",)"
            R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e","journalEnvironment":"prod","journalOwner":"acct",)"
            R"("recording":{"accountScope":"acct","file":"0F8FAD5B-D9CB-469F-A165-70867728950E.wav",)"
            R"("requiresLocal":false,"sampleRate":8000},"seconds":1.0,"terminal":"kept_from_saved_recordings",)"
            R"("text":"","transcriptOrigin":{"rawTranscript":"","unavailableReason":"kept_from_saved_recordings"},)"
            R"("translateTarget":"de","words":0})");

  auto bare = recovered_after_close_entry("0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt, 32'001, 5, 0);
  EXPECT_EQ(compact_json_text(*bare),
            R"({"chars":0,"date":"1970-01-01T00:00:00.005+00:00","engine":"recovered-after-close",)"
            R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e","recording":{"accountScope":null,)"
            R"("file":"0F8FAD5B-D9CB-469F-A165-70867728950E.wav","requiresLocal":true,"sampleRate":16000},)"
            R"("seconds":1.0,"terminal":"recovered_after_close","text":"",)"
            R"("transcriptOrigin":{"rawTranscript":"","unavailableReason":"recovered_after_close"},"words":0})");

  RecoveryTakeFacts odd;
  odd.started_at_seconds = 0.0005;
  odd.sample_rate = 200000;
  odd.journal_environment = "prod";
  auto e = recovered_take_entry("other", "0f8fad5b-d9cb-469f-a165-70867728950e", odd, 32000, 77, 0);
  EXPECT_EQ((*e)["date"], "1970-01-01T00:00:00.077+00:00");
  EXPECT_EQ((*e)["recording"]["sampleRate"], 16000);
  EXPECT_EQ((*e)["engine"], "recovered-after-close");
  EXPECT_FALSE(e->contains("journalOwner") || e->contains("journalEnvironment"));
  EXPECT_FALSE(recovered_take_entry("x", "not-a-uuid", std::nullopt, 0, 0, 0));

  auto c = new_comparison("text", "model", "local", 42, 1'500);
  EXPECT_EQ(c.date, "1970-01-01T00:00:01.500Z");
  EXPECT_TRUE(history_id_lower(c.id) == c.id && c.id[14] == '4');
  EXPECT_FALSE(c.cleanup_label);
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
