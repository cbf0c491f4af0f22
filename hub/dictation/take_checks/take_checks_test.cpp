#include "hub/dictation/take_checks/take_checks.h"

#include <gtest/gtest.h>

#include <map>

#include "hub/dictation/take_checks/pending_history.h"

namespace zuvo::hub::dictation {
namespace {

TEST(RunOn, TrimmedAndAsciiCaseFree) {
  const std::pair<const char*, int> cases[] = {
      {"online_preferred", 1}, {"ONLINE_Preferred", 1}, {" Online ", 2}, {"\tonline\n", 2},
      {"", 0},                 {"offline", 0},          {"on line", 0},  {"online-preferred", 0},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(run_on_mode(text), want) << '"' << text << '"';
}

TEST(RunOn, ProfileDecidesBeforeTheGlobalPreference) {
  const std::map<std::string, std::string> profiles = {
      {"word", " Online "}, {"mail", "local"}, {"chat", ""}, {"web", "online_preferred"}};
  auto sources = [&](bool global_online) {
    return RunOnSources{[&](std::string_view app) -> std::optional<std::string> {
                          auto it = profiles.find(std::string(app));
                          if (it == profiles.end()) return std::nullopt;
                          return it->second;
                        },
                        [global_online] { return global_online; }};
  };
  struct Case {
    std::optional<std::string> app;
    bool global_online;
    bool want_local;
  };
  const Case cases[] = {
      {"word", false, false}, {"web", false, false}, {"mail", true, true}, {"chat", true, true},
      {"other", true, false}, {"other", false, true}, {std::nullopt, true, false}, {std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_prefers_local(c.app, sources(c.global_online)), c.want_local)
        << c.app.value_or("<none>") << " global_online=" << c.global_online;
  }
}

TEST(TakeOwner, MatchesOnlyTheSignedInOwnerKey) {
  auto signed_in = [] { return std::optional<platform::Session>(platform::Session{"owner-1"}); };
  auto signed_out = [] { return std::optional<platform::Session>(); };
  EXPECT_TRUE(take_owner_matches_session("owner-1", signed_in));
  EXPECT_FALSE(take_owner_matches_session(std::nullopt, signed_in));
  EXPECT_FALSE(take_owner_matches_session("owner-1", signed_out));
  EXPECT_FALSE(take_owner_matches_session("owner-10", signed_in));
  EXPECT_FALSE(take_owner_matches_session("Owner-1", signed_in));
}

TEST(ShortcutText, NeedsAStartedControllerAndKeys) {
  DictationController controller;
  controller.set_binding({"Ctrl", "Space"});
  EXPECT_EQ(dictation_shortcut_text(controller), std::nullopt);
  controller.mark_started();
  EXPECT_EQ(dictation_shortcut_text(controller), "Ctrl+Space");
  controller.set_binding({"F8"});
  EXPECT_EQ(dictation_shortcut_text(controller), "F8");
  controller.set_binding({});
  EXPECT_EQ(dictation_shortcut_text(controller), std::nullopt);
}

TEST(LocalResultSummary, EachCase) {
  const std::pair<LocalResult, std::string> cases[] = {
      {LocalText{"你好世界", CleanupNotRun{}}, "text chars=4 cleanup=NotRun"},
      {LocalText{"hi there", CleanupApplied{"tiny", "local"}},
       R"(text chars=8 cleanup=Applied { model: "tiny", provider: "local" })"},
      {LocalText{"", CleanupUnchanged{"m", "p"}}, R"(text chars=0 cleanup=Unchanged { model: "m", provider: "p" })"},
      {LocalText{"é", CleanupKeptOriginal{"too \"long\""}},
       R"(text chars=1 cleanup=KeptOriginal { reason: "too \"long\"" })"},
      {LocalNoSpeech{}, "no speech"},
      {LocalSuppressed{}, "suppressed"},
      {LocalFailed{"engine failed", std::nullopt}, "engine failed"},
      {LocalFailed{"engine failed", "model missing"}, "engine failed (model missing)"},
      {LocalRateLimited{"30"}, "rate_limited (30)"},
      {LocalMessage{"as it stands"}, "as it stands"},
  };
  for (const auto& [result, want] : cases) EXPECT_EQ(local_result_summary(result), want);
}

class RecordingSpool final : public HistorySpool {
 public:
  void write(CompletedHistoryRecord record) override {
    if (stopped) return;
    written.push_back(std::move(record));
    ends.push_back(written.back().take_id);
  }
  void send_end(const std::string& take_id) override {
    if (!stopped) ends.push_back(take_id);
  }
  bool stopped = false;
  std::vector<CompletedHistoryRecord> written;
  std::vector<std::string> ends;
};

TEST(PendingHistory, CompletedRecordWritesOnceWithTheFinalText) {
  auto spool = std::make_shared<RecordingSpool>();
  {
    PendingHistoryRecord record("take-7", {"Notes", 1700000000000, ""}, spool);
    complete_pending_history(std::move(record), "final words");
  }
  ASSERT_EQ(spool->written.size(), 1u);
  EXPECT_EQ(spool->written[0].take_id, "take-7");
  EXPECT_EQ(spool->written[0].fields.text, "final words");
  EXPECT_EQ(spool->written[0].fields.app, "Notes");
  EXPECT_EQ(spool->written[0].fields.started_at_ms, 1700000000000);
  EXPECT_EQ(spool->ends, std::vector<std::string>{"take-7"});
}

TEST(PendingHistory, AbandonedTakeSendsExactlyOneEndNotice) {
  auto spool = std::make_shared<RecordingSpool>();
  {
    PendingHistoryRecord record("take-8", {"Mail", 1, "draft"}, spool);
    PendingHistoryRecord moved = std::move(record);  // the moved-from record sends nothing
    EXPECT_TRUE(moved.holds_spool_handle());
    EXPECT_FALSE(record.holds_spool_handle());  // NOLINT: checking the moved-from state
  }
  EXPECT_TRUE(spool->written.empty());
  EXPECT_EQ(spool->ends, std::vector<std::string>{"take-8"});

  PendingHistoryRecord replaced("take-9", {}, spool);
  replaced = PendingHistoryRecord("take-10", {}, spool);
  EXPECT_EQ(spool->ends, (std::vector<std::string>{"take-8", "take-9"}));
}

TEST(PendingHistory, StoppedSpoolHearsNothing) {
  auto spool = std::make_shared<RecordingSpool>();
  spool->stopped = true;
  { PendingHistoryRecord record("take-1", {}, spool); }
  EXPECT_TRUE(spool->ends.empty());
}

}  // namespace
}  // namespace zuvo::hub::dictation
