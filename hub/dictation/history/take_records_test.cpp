#include "hub/dictation/history/take_records.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/time.h"
#include "hub/dictation/history/history_steps.h"
#include "hub/dictation/history/history_test_support.h"
#include "hub/dictation/history/spool_files.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

constexpr const char* kTake = "3f2a1b4c-1111-4222-8333-444455556666";
constexpr const char* kSpool = "3F2A1B4C-1111-4222-8333-444455556666";
constexpr const char* kOther = "9e8d7c6b-1111-4222-8333-444455556666";

class TakeRecords : public ::testing::Test {
 protected:
  TakeRecords() {
    auto ctx = std::make_shared<HistoryContext>();
    ctx->signed_in_account = [this] { return account; };
    ctx->environment_label = [] { return std::string("prod"); };
    context = ctx;
  }

  std::filesystem::path folder() const { return dir.path() / "Dictation" / "History"; }
  HistoryOwner open() { return open_history_owner(context, folder(), testing::failable_opener(fail)); }

  static TakeRecord record(std::string id, std::string text, DeliveryValue delivery) {
    TakeRecord r;
    r.take_id = std::move(id);
    r.text = std::move(text);
    r.delivery = std::move(delivery);
    r.captured_at_ms = base::unix_ms_now();
    r.duration_seconds = 1.5;
    return r;
  }

  json file_rows() const { return testing::file_entries(folder()); }

  void make_spool(const std::string& id, std::size_t bytes, std::optional<std::string> take_id = std::nullopt) {
    Manifest m;
    m.version = 1;
    m.session = id;
    m.take_id = take_id;
    m.sample_rate = 16000;
    ASSERT_TRUE(create_spool(folder(), m));
    std::vector<std::int16_t> samples(bytes / 2, 100);
    ASSERT_TRUE(append_spool_audio(folder(), id, samples));
    if (bytes % 2) {
      std::ofstream(spool_folder(folder()) / (id + ".pcm"), std::ios::binary | std::ios::app).put('\0');
    }
  }

  zuvo::testing::TempDir dir;
  std::optional<std::string> account;
  std::shared_ptr<std::atomic<bool>> fail = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<const HistoryContext> context;
  testing::HistoryLines lines;
};

TEST_F(TakeRecords, WrittenAheadThenAttemptingThenFinishedWithItsDeliveryState) {
  auto owner = open();
  ASSERT_TRUE(owner.on());
  apply_write_ahead(owner, record(kTake, "hello there", {"pending", std::nullopt}));
  auto rows = file_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["delivery"]["state"], "attempting");
  EXPECT_EQ(rows[0]["words"], 2);

  apply_attempt(owner, kTake);  // already attempting: nothing to save
  EXPECT_EQ(owner.view_revision, 1u);

  apply_take(owner, record(kTake, "hello there", {"deliveredPosted", std::nullopt}), {});
  rows = file_rows();
  ASSERT_EQ(rows.size(), 1u) << "one row per take";
  EXPECT_EQ(rows[0]["delivery"]["state"], "deliveredPosted");
  EXPECT_EQ(rows[0]["engine"], "cloud");

  // The next run reads the same row, settled: nothing to cut off.
  owner = HistoryOwner{};
  auto again = open();
  run_launch_pass(again);
  ASSERT_EQ(again.rows.size(), 1u);
  EXPECT_EQ(hw::history_json_delivery_state(again.rows[0].entry), hw::DeliveryState::delivered_posted);
}

TEST_F(TakeRecords, NotTypedTakeKeepsItsStateAndReasonAndASecondWriteAheadChangesNothing) {
  account = "acct-1";
  auto owner = open();
  auto failed = record(kTake, "lost words", {"notInserted", std::string("insertionRejected")});
  failed.account_id = "acct-1";
  apply_take(owner, failed, {});
  apply_write_ahead(owner, record(kTake, "other", {"pending", std::nullopt}));
  auto rows = file_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["delivery"], (json{{"reason", "insertionRejected"}, {"state", "notInserted"}}));
  EXPECT_EQ(rows[0]["journalOwner"], "acct-1");
  EXPECT_EQ(rows[0]["library"], "account");
  EXPECT_EQ(rows[0]["text"], "lost words");
  EXPECT_TRUE(lines.has("take 3f2a1b4c: a row exists already; no write-ahead"));
}

TEST_F(TakeRecords, FailedSavesPutTheRowsBack) {
  auto owner = open();
  apply_write_ahead(owner, record(kTake, "first", {"pending", std::nullopt}));
  *fail = true;
  apply_take(owner, record(kTake, "final", {"deliveredVerified", std::nullopt}), {});
  ASSERT_EQ(owner.rows.size(), 1u);
  EXPECT_EQ(owner.rows[0].entry["text"], "first") << "the write-ahead row is restored";
  EXPECT_EQ(hw::history_json_delivery_state(owner.rows[0].entry), hw::DeliveryState::attempting);

  apply_write_ahead(owner, record(kOther, "new", {"pending", std::nullopt}));
  EXPECT_EQ(owner.rows.size(), 1u) << "an unsaved write-ahead is taken out";
  EXPECT_TRUE(lines.has("not saved (take): publication_unconfirmed"));

  // Recovered later: the retry of the failed take is recorded.
  *fail = false;
  apply_take(owner, record(kTake, "final", {"deliveredVerified", std::nullopt}), {});
  EXPECT_EQ(file_rows()[0]["text"], "final");
}

TEST_F(TakeRecords, LaunchPassMarksCutOffTakesAndRecoversSpoolsLeftByACrash) {
  {
    auto owner = open();
    apply_write_ahead(owner, record(kOther, "typing when it crashed", {"pending", std::nullopt}));
  }
  make_spool(kSpool, 8000, std::string(kTake));
  make_spool("AAAAAAAA-1111-4222-8333-444455556666", 7999);
  std::ofstream(spool_folder(folder()) / "stale.json.tmp") << "x";

  auto owner = open();
  run_launch_pass(owner);
  ASSERT_EQ(owner.rows.size(), 2u);
  const json* cut = hw::find_named_record(owner.rows, kOther);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(hw::history_json_delivery_state(*cut), hw::DeliveryState::not_inserted);
  const json* recovered = hw::find_named_record(owner.rows, kTake);
  ASSERT_NE(recovered, nullptr);
  EXPECT_EQ((*recovered)["origin"], "recovered_after_close");
  EXPECT_EQ((*recovered)["recording"]["file"], std::string(kSpool) + ".wav");
  EXPECT_TRUE(std::filesystem::exists(folder() / "history-recordings" / (std::string(kSpool) + ".wav")));
  EXPECT_TRUE(std::filesystem::is_empty(spool_folder(folder()))) << "recovered, small and staging files all go";
  EXPECT_TRUE(lines.has("1 takes cut off by the last run's end kept as not typed"));
  EXPECT_TRUE(lines.has("spool at launch: recover, recover"));
  EXPECT_TRUE(lines.has("take 3f2a1b4c recovered after Zuvo closed"));
  EXPECT_EQ(file_rows().size(), 2u);
}

TEST_F(TakeRecords, RecoveredTakeIsKeptWithItsRecordingAndAnExistingRowOnlyRemovesTheSpool) {
  auto owner = open();
  make_spool(kSpool, 16000, std::string(kTake));
  apply_recovered_take(owner, kSpool);
  ASSERT_EQ(owner.rows.size(), 1u);
  EXPECT_EQ(owner.rows[0].entry["origin"], "kept_from_saved_recordings");
  EXPECT_TRUE(lines.has("take 3f2a1b4c kept with its recording"));

  make_spool(kSpool, 16000, std::string(kTake));
  apply_recovered_take(owner, kSpool);
  EXPECT_EQ(owner.rows.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(spool_folder(folder()) / (std::string(kSpool) + ".pcm")));
}

TEST_F(TakeRecords, TranslatedTakeWithSpooledAudioKeepsItsRecording) {
  auto owner = open();
  make_spool(kSpool, 9000, std::string(kTake));
  auto translated = record(kTake, "bonjour", {"deliveredPosted", std::nullopt});
  translated.translate_target = "fr";
  apply_take(owner, translated, SpoolHandOff{std::string(kSpool), std::nullopt});
  auto rows = file_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["translateTarget"], "fr");
  EXPECT_EQ(rows[0]["recording"]["sampleRate"], 16000);
  EXPECT_TRUE(lines.has("take 3f2a1b4c typed untranslated, kept with its recording"));
  EXPECT_FALSE(std::filesystem::exists(spool_folder(folder()) / (std::string(kSpool) + ".pcm")));
}

TEST_F(TakeRecords, TheRowCapKeeps2000RowsAndRemovesTheCutRecordings) {
  auto owner = open();
  const std::int64_t base_ms = 1'700'000'000'000;
  for (int i = 0; i < 2000; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    json row = {{"id", id}, {"date", hw::local_rfc3339_millis(base_ms + i * 1000LL, 0)}, {"text", "x"}};
    if (i == 0) row["recording"] = {{"file", hw::recording_file_name(id)}};
    owner.rows.push_back(HistoryRow{true, row, *hw::history_id_upper(id), std::nullopt});
  }
  hw::sort_history_newest_first(owner.rows);
  const auto oldest = hw::recording_file_name("00000000-0000-4000-8000-000000000000");
  std::filesystem::create_directories(folder() / "history-recordings");
  std::ofstream(folder() / "history-recordings" / oldest) << "RIFF";

  apply_write_ahead(owner, record(kTake, "newest", {"pending", std::nullopt}));
  EXPECT_EQ(owner.rows.size(), 2000u);
  EXPECT_EQ(file_rows().size(), 2000u);
  EXPECT_EQ(hw::find_named_record(owner.rows, "00000000-0000-4000-8000-000000000000"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder() / "history-recordings" / oldest));
  EXPECT_TRUE(lines.has("cap 2000: 1 oldest rows left this PC's History"));

  // A cap whose save fails puts the cut row back and keeps its recording.
  *fail = true;
  apply_write_ahead(owner, record(kOther, "newer", {"pending", std::nullopt}));
  EXPECT_EQ(owner.rows.size(), 2000u);
  EXPECT_NE(hw::find_named_record(owner.rows, "00000000-0000-4000-8000-000000000001"), nullptr);
}

TEST_F(TakeRecords, DeleteLocalRowOnlyForItsAccount) {
  auto owner = open();
  auto mine = record(kTake, "mine", {"deliveredPosted", std::nullopt});
  mine.account_id = "acct-1";
  apply_take(owner, mine, {});
  EXPECT_FALSE(delete_local_row(owner, kTake, std::string("acct-2")).first);
  EXPECT_FALSE(delete_local_row(owner, kTake, std::nullopt).first);
  EXPECT_TRUE(delete_local_row(owner, kTake, std::string("acct-1")).first);
  EXPECT_TRUE(file_rows().empty());
}

TEST_F(TakeRecords, WordSeriesFollowsTheSignedInAccount) {
  account = "acct-1";
  auto owner = open();
  auto mine = record(kTake, "three little words", {"deliveredPosted", std::nullopt});
  mine.account_id = "acct-1";
  apply_take(owner, mine, {});
  EXPECT_EQ(word_series_for(std::string("acct-1")).size(), 1u);
  EXPECT_EQ(word_series_for(std::string("acct-1"))[0].second, 3);
  EXPECT_TRUE(word_series_for(std::nullopt).empty()) << "signed out: nothing until published again";
}

TEST(HistoryOwnerOpen, DamagedHistoryIsSetAsideAndASecondWriterIsKeptOut) {
  zuvo::testing::TempDir dir;
  testing::HistoryLines lines;
  const auto folder = dir.path() / "H";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "history.json") << "{not json";
  // A damaged file is set aside, never overwritten, and History starts empty.
  auto owner = open_history_owner(std::make_shared<HistoryContext>(), folder, testing::failable_opener());
  EXPECT_TRUE(owner.on());
  EXPECT_TRUE(owner.rows.empty());
  EXPECT_TRUE(lines.has("launch check: history.json.corrupt"));
  EXPECT_EQ(*base::read_file(folder / "history.json.corrupt", 100), "{not json");
  EXPECT_TRUE(save_history_rows(owner, "edit"));
  EXPECT_EQ(*base::read_file(folder / "history.json.corrupt", 100), "{not json");

  // A second writer of the same folder is kept out, and so is an owner without a store.
  auto second = open_history_owner(std::make_shared<HistoryContext>(), folder, testing::failable_opener());
  EXPECT_FALSE(second.on());
  EXPECT_FALSE(save_history_rows(second, "edit"));
  EXPECT_TRUE(lines.has("the History owner did not open (writer_lock_busy): History is off this run"));
  EXPECT_FALSE(open_history_owner(std::make_shared<HistoryContext>(), folder / "x", {}).on());
}

TEST(HistoryOwnerOpen, FreshFolderAndConfirmedRetention) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> days;
  };
  const std::vector<Case> cases = {
      {R"({"version":1,"environment":"prod","account":"ACCT","days":30})", 30u},
      {R"({"environment":"prod","account":"a","days":0})", std::nullopt},
      {R"({"environment":"prod","account":"a","days":-3})", std::nullopt},
      {R"({"environment":"prod","account":"a","days":2.5})", std::nullopt},
      {R"({"environment":"prod","account":"a","days":4294967296})", std::nullopt},
      {R"({"environment":"prod","days":7})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_retention_confirmation(c.text);
    EXPECT_EQ(read ? std::optional(read->second) : std::nullopt, c.days) << c.text;
  }
  EXPECT_EQ(read_retention_confirmation(cases[0].text)->first, "prod:acct");

  zuvo::testing::TempDir dir;
  testing::HistoryLines lines;
  auto owner = open_history_owner(std::make_shared<HistoryContext>(), dir.path() / "new" / "History",
                                  testing::failable_opener());
  EXPECT_TRUE(owner.on());
  EXPECT_TRUE(lines.has("read 0 rows (0 sealed, 0 locked, 0 plain)"));
}

TEST(HistoryRetention, EffectivePeriodUnderThePolicy) {
  struct Case {
    std::optional<json> setting;
    std::optional<std::uint32_t> policy;
    std::uint32_t days;
  };
  const std::vector<Case> cases = {
      {json(0), 30u, 30}, {json(365), 90u, 90}, {json(7), 90u, 7}, {json("30"), std::nullopt, 0},
      {json("30"), 14u, 14}, {json(-4), std::nullopt, 0}, {json(2.0), std::nullopt, 0},
      {json(99999999999), std::nullopt, 4294967295u}, {std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(effective_retention_days(c.setting, c.policy), c.days) << (c.setting ? c.setting->dump() : "none");
  }
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
