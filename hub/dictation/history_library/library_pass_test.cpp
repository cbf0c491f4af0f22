#include "hub/dictation/history_library/library_pass.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/row_list.h"
#include "desktop/history_windows/test_rows.h"
#include "hub/dictation/history/history_steps.h"
#include "hub/dictation/history/history_test_support.h"
#include "hub/dictation/history_library/touch_view.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::history_library {
namespace {

namespace hw = desktop::history_windows;
using history::HistoryContext;
using history::HistoryOwner;
using hw::test::id_of;
using nlohmann::json;

constexpr const char* kAccount = "acct-1";

// A row of the signed-in account waiting to be published, dated `day` days after 2024-01-01.
json waiting(int n, int day, std::string_view exe = "C:\\Apps\\Code.exe") {
  json row = {{"id", id_of(n)},
              {"date", fmt::format("2024-01-{:02d}T00:00:00Z", day + 1)},
              {"text", fmt::format("take {}", n)},
              {"library", "account"},
              {"journalOwner", kAccount},
              {"delivery", {{"state", "deliveredPosted"}}}};
  if (!exe.empty()) row["exe"] = std::string(exe);
  return row;
}

// The account store behind the lane: answers `collection_epochs`, and `finalize_text` with a
// receipt for the take unless `finalize` says otherwise.
struct FakeLane {
  struct Sent {
    std::string account;
    std::string lane;
    json command;
  };
  std::vector<Sent> sent;
  base::Result<json> epochs = json{{"epochs", {{"history", "+12"}, {"usage", 3}}}};
  std::function<void()> on_epochs;
  std::function<std::optional<base::Result<json>>(const std::string& capture_id)> finalize;
  int activity = 0;
  std::vector<int> activity_at_send;

  base::Result<json> answer(std::string_view account, std::string_view lane, json command) {
    sent.push_back({std::string(account), std::string(lane), command});
    if (command["command"] == "collection_epochs") {
      if (on_epochs) on_epochs();
      return epochs;
    }
    activity_at_send.push_back(activity);
    const std::string capture = command["finalization"]["capture_id"];
    if (finalize) {
      if (auto answer = finalize(capture)) return *answer;
    }
    return json{{"receipt", {{"capture_id", *hw::history_id_upper(capture)}}}};
  }

  std::vector<std::string> published() const {
    std::vector<std::string> out;
    for (const auto& s : sent)
      if (s.command["command"] == "finalize_text") out.push_back(s.command["finalization"]["capture_id"]);
    return out;
  }
};

struct LibraryPassTest : ::testing::Test {
  zuvo::testing::TempDir dir;
  history::testing::HistoryLines lines;
  std::optional<std::string> account = kAccount;
  std::shared_ptr<HistoryContext> context = std::make_shared<HistoryContext>();
  HistoryOwner owner;
  ArtworkKeys keys;
  FakeLane lane;
  std::vector<std::string> calls;  // owed work pushed, library views dropped
  std::optional<std::string> time_zone = "Europe/Berlin";

  LibraryPassTest() {
    context->signed_in_account = [this] { return account; };
    owner = history::open_history_owner(context, dir.path() / "History", history::testing::failable_opener());
  }

  LibraryPassServices services() {
    LibraryPassServices s;
    s.lane_request = [this](std::string_view a, std::string_view l, json c) { return lane.answer(a, l, std::move(c)); };
    s.push_library_deletes = [this](HistoryOwner&) { calls.push_back("deletes"); };
    s.push_library_edits = [this](HistoryOwner&) { calls.push_back("edits"); };
    s.apply_account_retention = [this](HistoryOwner&) { calls.push_back("retention"); };
    s.account_device_id = [](std::string_view) { return std::optional<std::string>("pc-7"); };
    s.computer_name = [] { return std::optional<std::string>(" DESK "); };
    s.time_zone_name = [this] { return time_zone; };
    s.raise_history_write = [this] { ++lane.activity; };
    s.lower_history_write = [this] { --lane.activity; };
    s.drop_library_view = [this] { calls.push_back("drop view"); };
    return s;
  }

  void add(json row) { ASSERT_TRUE(hw::add_history_entry(owner.rows, std::move(row))); }
  bool saved(int n) const {
    const auto* entry = hw::find_named_record(owner.rows, id_of(n));
    return entry != nullptr && hw::history_json_library_saved(*entry);
  }
  bool saved_in_file(int n) const {
    const json entries = history::testing::file_entries(owner.folder);
    if (!entries.is_array()) return false;
    for (const auto& e : entries)
      if (e.is_object() && e["id"] == id_of(n)) return e.value("librarySaved", false);
    return false;
  }
  bool has_line_starting(std::string_view start) const {
    for (const auto& line : lines.lines())
      if (line.starts_with(start)) return true;
    return false;
  }
  long count(std::string_view call) const { return std::count(calls.begin(), calls.end(), call); }
};

TEST_F(LibraryPassTest, PublishesTheAccountsWaitingRowsOldestFirstAndKeepsTheirReceipts) {
  add(waiting(1, 1));
  add(waiting(2, 5));
  add(waiting(3, 3));
  json already = waiting(4, 2);
  already["librarySaved"] = true;
  add(already);
  json other = waiting(5, 2);
  other["journalOwner"] = "acct-2";
  add(other);
  json typing = waiting(6, 2);
  typing["delivery"]["state"] = "attempting";
  add(typing);

  LibraryPass pass(services(), keys);
  pass.run(owner);

  EXPECT_EQ(lane.published(), (std::vector<std::string>{id_of(1), id_of(3), id_of(2)}));
  ASSERT_EQ(lane.sent.size(), 4u);
  EXPECT_EQ(lane.sent[0].command, json::parse(R"({"collections":["history","usage"],"command":"collection_epochs"})"));
  for (const auto& s : lane.sent) {
    EXPECT_EQ(s.account, kAccount);
    EXPECT_EQ(s.lane, "history");
  }
  const json& f = lane.sent[1].command["finalization"];
  EXPECT_EQ(f["history_collection_epoch"], "12");
  EXPECT_EQ(f["analytics_epoch"], "3");
  EXPECT_EQ(f["capture_timezone"], "Europe/Berlin");
  EXPECT_EQ(f["capture_device"], json::parse(R"({"device_id":"pc-7","name":"DESK","platform":"windows"})"));
  EXPECT_EQ(lane.activity_at_send, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(lane.activity, 0);

  EXPECT_EQ(calls, (std::vector<std::string>{"deletes", "edits", "retention", "drop view"}));
  for (int n : {1, 2, 3}) {
    EXPECT_TRUE(saved(n)) << n;
    EXPECT_TRUE(saved_in_file(n)) << n;
  }
  EXPECT_FALSE(saved(5));
  EXPECT_FALSE(saved(6));
  EXPECT_TRUE(has_line_starting("saved (library receipts)"));

  // Nothing waits any more: the owed work is still pushed, nothing is sent.
  pass.run(owner);
  EXPECT_EQ(lane.sent.size(), 4u);
  EXPECT_EQ(calls.size(), 7u);
}

TEST_F(LibraryPassTest, ZoneNameOnlyWhenItHasASlash) {
  struct Case {
    std::optional<std::string> zone;
    json sent;
  } cases[] = {{"America/New_York", "America/New_York"}, {"UTC", nullptr}, {std::nullopt, nullptr}};
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    add(waiting(n, n));
    time_zone = c.zone;
    LibraryPass pass(services(), keys);
    pass.run(owner);
    EXPECT_EQ(lane.sent.back().command["finalization"]["capture_timezone"], c.sent) << c.zone.value_or("none");
  }
}

TEST_F(LibraryPassTest, AReplyWithoutItsReceiptLeavesTheRowWaiting) {
  add(waiting(1, 1));
  add(waiting(2, 2));
  lane.finalize = [](const std::string& capture) -> std::optional<base::Result<json>> {
    if (capture == id_of(1)) return json::object();
    return json{{"receipt", {{"capture_id", id_of(9)}}}};  // another take
  };
  LibraryPass pass(services(), keys);
  pass.run(owner);

  EXPECT_TRUE(lines.has("library: take 00000000 gave no receipt"));
  EXPECT_EQ(count("drop view"), 1);
  EXPECT_FALSE(saved(1));
  EXPECT_FALSE(saved(2));
  EXPECT_FALSE(has_line_starting("saved ("));

  lane.finalize = nullptr;
  pass.run(owner);  // published again at the next pass
  EXPECT_EQ(lane.published().size(), 4u);
  EXPECT_TRUE(saved(1));
  EXPECT_TRUE(saved(2));
}

TEST_F(LibraryPassTest, OnlyASyncStoreFailureLetsTheNextRowGo) {
  struct Case {
    std::string code;
    std::size_t published;
    bool second_saved;
  } cases[] = {{"sync_store", 2, true}, {"stale_session", 1, false}, {"lane_command_refused", 1, false}};
  for (const auto& c : cases) {
    owner.rows.clear();
    lane.sent.clear();
    calls.clear();
    add(waiting(1, 1));
    add(waiting(2, 2));
    lane.finalize = [&](const std::string& capture) -> std::optional<base::Result<json>> {
      if (capture == id_of(1)) return base::fail(c.code, "refused");
      return std::nullopt;
    };
    LibraryPass pass(services(), keys);
    pass.run(owner);
    EXPECT_EQ(lane.published().size(), c.published) << c.code;
    EXPECT_TRUE(lines.has("library: take 00000000 not saved (" + c.code + ")")) << c.code;
    EXPECT_EQ(saved(2), c.second_saved) << c.code;
    EXPECT_FALSE(saved(1)) << c.code;
    EXPECT_EQ(count("drop view"), c.second_saved ? 1 : 0) << c.code;
    EXPECT_EQ(lane.activity, 0) << c.code;
  }
}

TEST_F(LibraryPassTest, RowsGoneOrWithoutACommandAreSkippedQuietly) {
  add(waiting(1, 1));
  add(waiting(2, 2));
  json undated = waiting(3, 3);
  undated["date"] = "yesterday";
  add(undated);
  add(waiting(4, 4));
  lane.on_epochs = [this] { hw::remove_history_entry(owner.rows, id_of(2)); };
  LibraryPass pass(services(), keys);
  pass.run(owner);
  EXPECT_EQ(lane.published(), (std::vector<std::string>{id_of(1), id_of(4)}));
  EXPECT_FALSE(has_line_starting("library:"));
  EXPECT_TRUE(saved(4));
  EXPECT_FALSE(saved(3));
}

TEST_F(LibraryPassTest, LibraryNotReadyKeepsEveryRowWaiting) {
  add(waiting(1, 1));
  add(waiting(2, 2));
  struct Case {
    base::Result<json> epochs;
    std::string line;
  } cases[] = {
      {base::fail("local_unavailable", "this PC's local store did not open (locked)"),
       "library not ready (local_unavailable): 2 rows wait"},
      {json{{"epochs", {{"history", "-1"}, {"usage", 3}}}}, "library epochs unreadable; rows wait"},
      {json{{"epochs", {{"history", ""}, {"usage", 3}}}}, "library epochs unreadable; rows wait"},
      {json{{"epochs", {{"history", 4}}}}, "library epochs unreadable; rows wait"},
      {json{{"epochs", {{"history", "18446744073709551616"}, {"usage", 3}}}}, "library epochs unreadable; rows wait"},
      {json::object(), "library epochs unreadable; rows wait"},
  };
  for (const auto& c : cases) {
    lane.epochs = c.epochs;
    LibraryPass pass(services(), keys);
    pass.run(owner);
    EXPECT_TRUE(lines.has(c.line)) << c.line;
  }
  EXPECT_TRUE(lane.published().empty());
  EXPECT_FALSE(saved(1));
}

TEST_F(LibraryPassTest, EndsQuietlyWithoutSessionOrWaitingRows) {
  LibraryPass pass(services(), keys);
  pass.run(owner);  // nothing waits
  account.reset();
  add(waiting(1, 1));
  pass.run(owner);  // nobody signed in
  EXPECT_TRUE(lane.sent.empty());
  EXPECT_EQ(calls.size(), 6u);  // the owed work is pushed every time

  HistoryOwner off = history::open_history_owner(context, dir.path() / "Off", history::StoreOpener{});
  ASSERT_FALSE(off.on());
  off.last_library_step = {};
  account = kAccount;
  pass.run(off);
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_NE(off.last_library_step, history::SteadyTime{});
  EXPECT_FALSE(has_line_starting("library"));
}

struct ArtworkRun {
  std::string thread;
  std::vector<ArtworkJob> jobs;
  std::string account;
};

TEST_F(LibraryPassTest, EachApplicationsArtworkIsHandedOverOncePerRun) {
  std::mutex mutex;
  std::vector<ArtworkRun> runs;
  auto s = services();
  s.artwork_body = [&](std::vector<ArtworkJob> jobs, std::string account, ArtworkKeys&, std::stop_token) {
    std::lock_guard lock(mutex);
    runs.push_back({base::current_thread_name(), std::move(jobs), std::move(account)});
  };
  {
    LibraryPass pass(std::move(s), keys);
    add(waiting(1, 1));
    add(waiting(2, 2, "D:\\other\\code.exe"));  // the same application
    json noted = waiting(3, 3, "C:\\Windows\\notepad.exe");
    noted["appName"] = "Notepad";
    add(noted);
    add(waiting(4, 4, ""));  // no application
    pass.run(owner);
    add(waiting(5, 5));
    pass.run(owner);  // code.exe was handed over in this run already
    add(waiting(6, 6, "C:\\Apps\\Word.exe"));
    pass.run(owner);
  }  // joins the artwork threads

  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].thread, "zuvo-history-app-artwork");
  EXPECT_EQ(runs[0].account, kAccount);
  const std::vector<ArtworkJob> first{
      {"acct-1|windows:code.exe", {{"exe", "C:\\Apps\\Code.exe"}}},
      {"acct-1|windows:notepad.exe", {{"appName", "Notepad"}, {"exe", "C:\\Windows\\notepad.exe"}}}};
  EXPECT_EQ(runs[0].jobs, first);
  ASSERT_EQ(runs[1].jobs.size(), 1u);
  EXPECT_EQ(runs[1].jobs[0].key, "acct-1|windows:word.exe");
  EXPECT_TRUE(keys.contains("acct-1|windows:code.exe"));
}

TEST_F(LibraryPassTest, KeysComeBackWhenTheArtworkThreadCannotStart) {
  bool ran = false;
  auto s = services();
  s.artwork_body = [&](std::vector<ArtworkJob>, std::string, ArtworkKeys&, std::stop_token) { ran = true; };
  s.artwork_thread_options.stack_size = std::numeric_limits<std::size_t>::max() / 2;
  {
    LibraryPass pass(std::move(s), keys);
    add(waiting(1, 1));
    pass.run(owner);
  }
  EXPECT_TRUE(saved(1));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(keys.contains("acct-1|windows:code.exe"));
  EXPECT_TRUE(keys.claim(kAccount, waiting(2, 2)));  // a later pass hands it over anew
}

TEST(SourceDevice, CachedPerAccount) {
  int asked = 0;
  std::optional<std::string> name = "  DESK-7 ";
  LibraryPassServices s;
  s.account_device_id = [&](std::string_view account) -> std::optional<std::string> {
    ++asked;
    if (account == "none") return std::nullopt;
    if (account == "bad") return "pc 7";
    return "pc-" + std::string(account);
  };
  s.computer_name = [&] { return name; };
  ArtworkKeys keys;
  LibraryPass pass(std::move(s), keys);

  EXPECT_EQ(pass.source_device("a"), (hw::SourceDevice{"pc-a", "DESK-7"}));
  EXPECT_EQ(asked, 1);
  name.reset();
  EXPECT_EQ(pass.source_device("a"), (hw::SourceDevice{"pc-a", "DESK-7"}));  // from the cache
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pass.source_device("b"), (hw::SourceDevice{"pc-b", "Windows"}));  // replaces the cache
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(pass.source_device("A"), (hw::SourceDevice{"pc-A", "Windows"}));  // ids compare exactly
  EXPECT_EQ(pass.source_device("b"), (hw::SourceDevice{"pc-b", "Windows"}));  // built anew
  EXPECT_EQ(asked, 4);

  EXPECT_EQ(pass.source_device("none"), std::nullopt);
  EXPECT_EQ(pass.source_device("bad"), std::nullopt);
  EXPECT_EQ(pass.source_device("b"), (hw::SourceDevice{"pc-b", "Windows"}));  // the cache was kept
  EXPECT_EQ(asked, 6);
}

TEST_F(LibraryPassTest, TheHookRunsAtTheEndOfTheLaunchPass) {
  auto pass = std::make_shared<LibraryPass>(services(), keys);
  context->library_pass = make_library_pass(pass);
  add(waiting(1, 1));
  history::run_launch_pass(owner);
  EXPECT_EQ(lane.published(), std::vector<std::string>{id_of(1)});
  EXPECT_TRUE(saved_in_file(1));
}

TEST(TouchHistoryView, ABurstGivesOneEventWithTheLatestRevision) {
  zuvo::testing::TempDir dir;
  auto [tx, rx] = history::make_channel<history::HistoryRequest>();
  auto held = std::make_shared<std::optional<history::HistorySender>>(tx);
  tx = history::HistorySender{};
  std::vector<json> events;
  auto context = std::make_shared<HistoryContext>();
  // The first event closes the channel, so the loop ends right after it.
  context->emit = [&](std::string_view name, const json& payload) {
    EXPECT_EQ(name, "dictation://history");
    events.push_back(payload);
    held->reset();
  };
  auto owner = history::open_history_owner(context, dir.path() / "History", history::testing::failable_opener());
  int dropped = 0;
  int pruned = 0;
  const HistoryViewCaches caches{[&] { ++dropped; }, [&] { ++pruned; }};
  touch_history_view(owner, caches);
  touch_history_view(owner, caches);
  touch_history_view(owner, HistoryViewCaches{});
  run_history_steps(owner, rx);
  EXPECT_EQ(events, std::vector<json>{json(3)});
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ(pruned, 2);
}

}  // namespace
}  // namespace zuvo::hub::dictation::history_library
