#include "hub/dictation/my_words/my_words.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "hub/dictation/app_rules/memory_lanes.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::my_words {
namespace {

using nlohmann::json;

platform::SessionLookup signed_in(std::string account) {
  return {platform::SessionLookupKind::signed_in, platform::SessionKey{std::move(account), 1}};
}

class MyWordsTest : public ::testing::Test {
 protected:
  MyWordsTest() {
    MyWordsServices services;
    services.lanes = &lanes;
    services.session = [this] {
      std::lock_guard lock(session_mu);
      ++session_calls;
      return session;
    };
    services.words_changed = [this] {
      std::lock_guard lock(events_mu);
      ++events;
      events_cv.notify_all();
    };
    service = std::make_unique<MyWords>(std::move(services));
    platform::stage_log_set_developer_sink([this](std::int64_t, std::string_view stage, std::string_view detail, auto) {
      if (stage != "my words") return;
      std::lock_guard lock(events_mu);
      stage_lines.emplace_back(detail);
    });
  }
  ~MyWordsTest() override {
    service.reset();
    platform::stage_log_set_developer_sink({});
  }

  void set_session(platform::SessionLookup s) {
    std::lock_guard lock(session_mu);
    session = std::move(s);
  }
  // Waits until the thread has published `n` lists in all.
  void wait_for_events(int n) {
    std::unique_lock lock(events_mu);
    ASSERT_TRUE(events_cv.wait_for(lock, std::chrono::seconds(20), [&] { return events >= n; }));
  }
  WordsChangeOutcome change(const json& c, std::string_view query = "") {
    auto outcome = service->apply_words_change(c, query);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().message);
    return outcome ? std::move(*outcome) : WordsChangeOutcome{};
  }
  std::size_t writes() {
    std::lock_guard lock(lanes.mutex);
    return static_cast<std::size_t>(std::count_if(lanes.requests.begin(), lanes.requests.end(),
                                                  [](const json& r) { return r["command"] == "mutate_batch"; }));
  }

  app_rules::MemoryLanes lanes;
  std::mutex session_mu;
  platform::SessionLookup session = signed_in("acct-a");
  int session_calls = 0;
  std::mutex events_mu;
  std::condition_variable events_cv;
  int events = 0;
  std::vector<std::string> stage_lines;
  std::unique_ptr<MyWords> service;
};

TEST_F(MyWordsTest, AddsWordsAndRefusesRepeats) {
  auto added = change({{"kind", "word"}, {"text", "git hub -> GitHub"}});
  EXPECT_FALSE(added.refusal);
  ASSERT_EQ(added.view.dictionary.size(), 1u);
  EXPECT_EQ(added.view.dictionary[0].kind, "correction");
  EXPECT_EQ(added.view.dictionary[0].replacement, "GitHub");
  EXPECT_TRUE(added.view.loaded);
  EXPECT_EQ(writes(), 1u);

  const auto again = change({{"kind", "replacement"}, {"heard", " git hub"}, {"written", "GitHub "}});
  EXPECT_EQ(again.refusal, "This entry already exists.");
  EXPECT_EQ(writes(), 1u);

  const auto empty = service->apply_words_change({{"kind", "word"}, {"text", "same -> same"}}, "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, "invalid_request");
  EXPECT_EQ(empty.error().message, "an empty entry");
  EXPECT_FALSE(service->apply_words_change({{"kind", "word"}}, ""));
}

TEST_F(MyWordsTest, DeletedWordOffersRestore) {
  const auto added = change({{"kind", "word"}, {"text", "Zuvo"}});
  change({{"kind", "delete"}, {"entity", added.view.dictionary.at(0).entity}});
  const auto refused = change({{"kind", "word"}, {"text", "Zuvo"}});
  EXPECT_EQ(refused.refusal, "This word was deleted. Restore it?");
  EXPECT_EQ(refused.restore, (NewEntry{"term", "Zuvo", std::nullopt}));
  EXPECT_TRUE(refused.view.dictionary.empty());
  EXPECT_EQ(writes(), 2u);
  const std::string text = words_change_outcome_text(refused);
  EXPECT_NE(text.find(R"("restore":{"kind":"term","text":"Zuvo","replacement":null})"), std::string::npos);
}

TEST_F(MyWordsTest, PacksAndEnabledSwitch) {
  EXPECT_EQ(change({{"kind", "pack"}, {"id", "programming"}, {"on", false}}).refusal,
            "Couldn\u2019t save. Your edits are still here.");
  const auto on = change({{"kind", "pack"}, {"id", "programming"}, {"on", true}});
  EXPECT_FALSE(on.refusal);
  EXPECT_EQ(on.view.packs.at(0), (std::pair<std::string, bool>{"programming", true}));
  EXPECT_FALSE(on.view.packs.at(1).second);
  const auto off = change({{"kind", "pack"}, {"id", "programming"}, {"on", false}});
  EXPECT_FALSE(off.view.packs.at(0).second);
  EXPECT_EQ(writes(), 2u);
}

TEST_F(MyWordsTest, ViewQueryOrderAndJson) {
  change({{"kind", "word"}, {"text", "zeta"}});
  change({{"kind", "word"}, {"text", "Alpha"}});
  change({{"kind", "replacement"}, {"heard", "teh"}, {"written", "ALPHABET"}});
  change({{"kind", "snippet"}, {"trigger", "sig"}, {"expansion", " Best,\n"}});
  const WordsView all = service->build_words_view("");
  ASSERT_EQ(all.dictionary.size(), 3u);
  EXPECT_EQ(all.dictionary[0].text, "Alpha");
  EXPECT_EQ(all.dictionary[2].text, "zeta");
  EXPECT_EQ(all.snippets.at(0).replacement, " Best,\n");
  const WordsView some = service->build_words_view("  ALPH ");
  EXPECT_EQ(some.dictionary.size(), 2u);  // by text and by replacement
  EXPECT_TRUE(some.snippets.empty());

  lanes.open = false;
  const auto text = words_view_json(service->build_words_view("")).dump();
  EXPECT_TRUE(text.starts_with(R"({"loaded":true,"error":null,"dictionary":[{"entity":)")) << text;
  EXPECT_NE(text.find(R"("whereLine":"Saved on this PC. They go to your account once this PC syncs.","phrases":[],)"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("phrasesLine":"Saved text to paste from History."})"));
}

TEST_F(MyWordsTest, ViewOfAnotherAccountsReadIsEmpty) {
  change({{"kind", "word"}, {"text", "Zuvo"}});
  set_session(signed_in("acct-b"));
  lanes.failing = "vocabulary";
  const WordsView view = service->build_words_view("");
  EXPECT_FALSE(view.loaded);
  EXPECT_EQ(view.error, "Couldn\u2019t load your words. Unlock and retry.");
  EXPECT_TRUE(view.dictionary.empty());
  EXPECT_FALSE(view.packs.at(0).second);
}

TEST_F(MyWordsTest, PhrasesCreateDeleteAndRefusals) {
  const auto empty = service->apply_words_change({{"kind", "addPhrase"}, {"name", "n"}, {"text", ""}}, "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "not a phrase to save");
  EXPECT_EQ(writes(), 0u);

  const auto added = change({{"kind", "addPhrase"}, {"name", ""}, {"text", "See you Monday"}});
  ASSERT_TRUE(added.view.phrases);
  ASSERT_EQ(added.view.phrases->size(), 1u);
  EXPECT_EQ(added.view.phrases->at(0).name, "Phrase");
  const std::string id = added.view.phrases->at(0).entity;
  EXPECT_TRUE(id.starts_with("phrase:"));

  EXPECT_TRUE(change({{"kind", "deletePhrase"}, {"entity", id}}).view.phrases->empty());
  const auto twice = service->apply_words_change({{"kind", "deletePhrase"}, {"entity", id}}, "");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().kind, "invalid_request");

  lanes.failing = "phrases";
  const auto locked = service->apply_words_change({{"kind", "addPhrase"}, {"name", ""}, {"text", "x"}}, "");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().kind, "storage");
  EXPECT_FALSE(service->build_words_view("").phrases);
}

TEST_F(MyWordsTest, GuardedReadRefusesAnAccountChange) {
  EXPECT_TRUE(service->read_account_vocabulary_guarded());
  MyWordsServices services;
  services.lanes = &lanes;
  std::atomic<int> calls = 0;
  services.session = [&] { return calls++ % 2 == 0 ? platform::SessionLookup{} : signed_in("acct-a"); };
  MyWords flipping(std::move(services));
  const auto read = flipping.read_account_vocabulary_guarded();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, "account_changed");
  EXPECT_FALSE(flipping.refresh_account_words());
  EXPECT_FALSE(flipping.current_account_words()->compiled);
}

TEST_F(MyWordsTest, RefreshFailuresLogOncePerCode) {
  lanes.failing = "vocabulary";
  EXPECT_FALSE(service->refresh_account_words());
  EXPECT_FALSE(service->refresh_account_words());
  lanes.failing.clear();
  EXPECT_TRUE(service->refresh_account_words());
  lanes.failing = "vocabulary";
  EXPECT_FALSE(service->refresh_account_words());
  std::lock_guard lock(events_mu);
  EXPECT_EQ(stage_lines,
            (std::vector<std::string>{"not read (storage), keeping the last copy; trying again every 10 s",
                                      "read: terms=0 replacements=0 snippets=0 fillers=0",
                                      "not read (storage), keeping the last copy; trying again every 10 s"}));
}

TEST_F(MyWordsTest, ThreadRefreshesAtStartAndOnSignInChange) {
  EXPECT_FALSE(service->current_account_words()->compiled);  // never loaded
  change({{"kind", "pack"}, {"id", "programming"}, {"on", true}});
  ASSERT_TRUE(service->start());
  wait_for_events(1);
  const auto first = service->current_account_words();
  EXPECT_TRUE(first->compiled);
  EXPECT_EQ(first->pack_terms.size(), 18u);

  // Another account: callers get an empty list until the woken thread has read again.
  set_session(signed_in("acct-b"));
  EXPECT_FALSE(service->current_account_words()->compiled);
  service->wake();
  wait_for_events(2);
  EXPECT_TRUE(service->current_account_words()->compiled);
  EXPECT_EQ(first->pack_terms.size(), 18u);  // a held list stays as it was

  set_session({});
  EXPECT_FALSE(service->current_account_words()->compiled);
  service->wake();
  wait_for_events(3);
  EXPECT_TRUE(service->current_account_words()->compiled);
  EXPECT_FALSE(service->start());
}

TEST(AccountKeys, SameOnlyForNobodyOrEqualAccounts) {
  const AccountKey nobody{AccountKey::Kind::nobody, {}};
  const AccountKey a{AccountKey::Kind::account, "a"};
  EXPECT_TRUE(same_account(nobody, nobody));
  EXPECT_TRUE(same_account(a, a));
  EXPECT_FALSE(same_account(a, {AccountKey::Kind::account, "A"}));
  EXPECT_FALSE(same_account({}, {}));
  EXPECT_FALSE(same_account(account_key_of({platform::SessionLookupKind::unreadable, {}}),
                            account_key_of({platform::SessionLookupKind::unreadable, {}})));
}

}  // namespace
}  // namespace zuvo::hub::dictation::my_words
