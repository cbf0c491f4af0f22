#include <fstream>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "desktop/history_windows/favorites.h"
#include "desktop/history_windows/history_sealer.h"
#include "hub/dictation/history/history_steps.h"
#include "hub/dictation/history/history_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kA = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kB = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string kC = "cccccccc-0000-4000-8000-000000000003";

// A real History folder with its sealed `history.json`, an owner over it and the answers of
// the requests applied to it.
class HistoryRequests : public ::testing::Test {
 protected:
  void SetUp() override { open(); }

  void open() {
    owner_ = HistoryOwner{};  // lets go of the store's locks first
    auto context = std::make_shared<HistoryContext>();
    context->signed_in_account = [this] { return account_; };
    owner_ = open_history_owner(context, folder(), testing::failable_opener(fail_));
    ASSERT_TRUE(owner_.on());
  }
  std::filesystem::path folder() const { return dir_.path() / "History"; }

  void add(const std::string& id, const std::string& text, json extra = json::object()) {
    json row{{"id", id}, {"text", text}, {"date", "2024-01-01T00:00:00.000+00:00"}};
    row.update(extra);
    ASSERT_TRUE(hw::add_history_entry(owner_.rows, row));
  }
  void save() { ASSERT_TRUE(save_history_rows(owner_, "test")); }

  // Applies `make(reply)` and gives the answer it sent at once.
  template <class T, class Make>
  std::optional<T> ask(Make make) {
    auto [reply, answer] = make_channel<T>();
    apply_history_request(owner_, make(std::move(reply)));
    return answer.receive_for(0ms);
  }
  std::optional<std::size_t> remove(std::vector<std::string> ids) {
    return ask<std::size_t>([&](auto r) { return HistoryRequest(request::Delete{std::move(ids), std::move(r)}); });
  }
  std::optional<bool> undo() {
    return ask<bool>([](auto r) { return HistoryRequest(request::UndoDelete{std::move(r)}); });
  }
  std::optional<std::expected<bool, std::string>> star(const std::string& id) {
    return ask<std::expected<bool, std::string>>(
        [&](auto r) { return HistoryRequest(request::Favorite{id, std::move(r)}); });
  }

  // Ids of the rows in `history.json`.
  std::vector<std::string> file_ids() const {
    std::vector<std::string> ids;
    for (const auto& entry : testing::file_entries(folder())) ids.push_back(entry["id"]);
    return ids;
  }
  hw::FavoritesStore file_favorites() const {
    auto bytes = base::read_file(folder() / "favorites.json", 1 << 20);
    if (!bytes) return {};
    auto protect = os::make_user_protected_store(testing::test_key_file(folder()));
    return hw::read_favorites_file(*bytes, hw::history_sealer(*protect));
  }
  std::filesystem::path recording(const std::string& file) const { return folder() / "history-recordings" / file; }
  void write_recording(const std::string& file) {
    std::filesystem::create_directories(recording(file).parent_path());
    std::ofstream(recording(file)) << "RIFF";
  }

  zuvo::testing::TempDir dir_;
  std::shared_ptr<std::atomic<bool>> fail_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::string> account_;
  HistoryOwner owner_;
  testing::HistoryLines lines_;
};

TEST_F(HistoryRequests, DeleteWaitsBehindUndoAndOnlyTheLastCanBeUndone) {
  add(kA, "one", {{"recording", {{"file", "AAAAAAAA-0000-4000-8000-000000000001.wav"}}}});
  add(kB, "two");
  add(kC, "three");
  save();
  write_recording("AAAAAAAA-0000-4000-8000-000000000001.wav");

  // Repeats and unknown ids count once and not at all; nothing is written yet.
  EXPECT_EQ(remove({kA, kA, "dddddddd-0000-4000-8000-000000000004", "not-an-id"}), 1u);
  EXPECT_TRUE(lines_.has("delete waits behind Undo: 1 rows"));
  EXPECT_EQ(file_ids().size(), 3u);
  EXPECT_EQ(undo(), true);
  EXPECT_EQ(undo(), false);
  EXPECT_FALSE(owner_.pending_deletion);

  // A second delete makes the first final; undo brings back only the second.
  EXPECT_EQ(remove({kA}), 1u);
  EXPECT_EQ(remove({kB}), 1u);
  EXPECT_EQ(file_ids(), (std::vector<std::string>{kB, kC}));
  EXPECT_FALSE(std::filesystem::exists(recording("AAAAAAAA-0000-4000-8000-000000000001.wav")));
  EXPECT_TRUE(lines_.has("deleted 1 of 1 rows (a new delete)"));
  EXPECT_EQ(undo(), true);
  EXPECT_EQ(file_ids(), (std::vector<std::string>{kB, kC}));

  // An empty delete still commits; leaving the page commits too.
  EXPECT_EQ(remove({kB}), 1u);
  EXPECT_EQ(remove({}), 0u);
  EXPECT_FALSE(owner_.pending_deletion);
  EXPECT_EQ(file_ids(), std::vector<std::string>{kC});
  EXPECT_EQ(remove({kC}), 1u);
  EXPECT_TRUE((ask<Unit>([](auto r) { return HistoryRequest(request::CommitDeletes{std::move(r)}); })));
  EXPECT_TRUE(lines_.has("deleted 1 of 1 rows (history left)"));
  EXPECT_TRUE(file_ids().empty());
}

TEST_F(HistoryRequests, DeleteKeepsToTheAccountAndAFailedSaveKeepsTheRows) {
  add(kA, "mine", {{"journalOwner", "acct-1"}, {"librarySaved", true}});
  add(kB, "theirs", {{"journalOwner", "acct-2"}});
  add(kC, "anyone's");
  save();
  account_ = "acct-1";
  EXPECT_EQ(remove({kB}), 0u);
  EXPECT_FALSE(owner_.pending_deletion);

  EXPECT_EQ(remove({kC}), 1u);
  *fail_ = true;
  EXPECT_EQ(remove({}), 0u);
  EXPECT_TRUE(lines_.has("deleted 0 of 1 rows (a new delete)"));
  EXPECT_TRUE(hw::find_named_record(owner_.rows, kC));
  *fail_ = false;

  // A row the account library keeps becomes an owed library delete, kept in its file.
  EXPECT_EQ(remove({kA}), 1u);
  EXPECT_TRUE((ask<Unit>([](auto r) { return HistoryRequest(request::CommitDeletes{std::move(r)}); })));
  EXPECT_EQ(file_ids(), (std::vector<std::string>{kB, kC}));
  auto owed = base::read_file(folder() / "history-deletes.json", 1 << 20);
  ASSERT_TRUE(owed);
  EXPECT_EQ(load_history_deletes(*owed), (std::map<std::string, std::set<std::string>>{{"prod:acct-1", {kA}}}));
}

TEST_F(HistoryRequests, FavoriteIsWrittenSealedAndRestoredWhenNotSaved) {
  add(kA, "star me");
  add(kB, "typing", {{"delivery", {{"state", "pending"}}}});
  save();
  EXPECT_EQ(star(kA), true);
  EXPECT_TRUE(lines_.has("take aaaaaaaa starred"));
  ASSERT_EQ(file_favorites().items.size(), 1u);
  EXPECT_EQ(file_favorites().items[0]["text"], "star me");
  EXPECT_EQ(star(kB), std::unexpected(std::string("not_allowed")));
  EXPECT_EQ(star(kC), std::unexpected(std::string("missing")));
  EXPECT_EQ(star("library:history:x"), std::unexpected(std::string("unavailable")));

  *fail_ = true;
  EXPECT_EQ(star(kA), std::unexpected(std::string("not_saved")));
  EXPECT_EQ(owner_.favorites.items.size(), 1u);
  *fail_ = false;
  EXPECT_EQ(star(kA), false);
  EXPECT_TRUE(file_favorites().items.empty());
  EXPECT_FALSE(file_favorites().unreadable);
}

TEST_F(HistoryRequests, UnreadableFavouritesStayUntouchedAllRun) {
  add(kA, "text");
  save();
  ASSERT_TRUE(base::write_file_atomically(folder() / "favorites.json", "{not json"));
  open();
  EXPECT_TRUE(lines_.has("favorites not readable: the file stays; stars stay as they are this run"));
  EXPECT_EQ(star(kA), std::unexpected(std::string("unreadable")));
  EXPECT_EQ(base::read_file(folder() / "favorites.json", 1 << 20).value(), "{not json");
}

TEST_F(HistoryRequests, SignOutTakesTheAccountsRowsRecordingsAndStars) {
  add(kA, "mine", {{"journalOwner", "acct-1"}, {"recording", {{"file", "AAAAAAAA-0000-4000-8000-000000000001.wav"}}}});
  add(kB, "also mine", {{"journalOwner", "acct-1"}});
  add(kC, "anyone's");
  save();
  write_recording("AAAAAAAA-0000-4000-8000-000000000001.wav");
  account_ = "acct-1";
  ASSERT_EQ(star(kA), true);

  // A failed save keeps every row, file and star.
  *fail_ = true;
  EXPECT_TRUE((ask<Unit>([](auto r) { return HistoryRequest(request::SignOut{"acct-1", true, std::move(r)}); })));
  EXPECT_TRUE(lines_.has("sign-out: History not saved; 2 of the account's rows kept"));
  EXPECT_TRUE(hw::find_named_record(owner_.rows, kA));
  EXPECT_TRUE(std::filesystem::exists(recording("AAAAAAAA-0000-4000-8000-000000000001.wav")));
  EXPECT_EQ(file_favorites().items.size(), 1u);
  *fail_ = false;

  // The deletion waiting behind Undo goes first.
  EXPECT_EQ(remove({kC}), 1u);
  EXPECT_TRUE((ask<Unit>([](auto r) { return HistoryRequest(request::SignOut{"acct-1", true, std::move(r)}); })));
  EXPECT_TRUE(lines_.has("sign-out: 2 of the account's rows left this PC"));
  EXPECT_TRUE(lines_.has("deleted 1 of 1 rows (sign-out)"));
  EXPECT_TRUE(file_ids().empty());
  EXPECT_FALSE(std::filesystem::exists(recording("AAAAAAAA-0000-4000-8000-000000000001.wav")));
  EXPECT_TRUE(file_favorites().items.empty());
}

TEST_F(HistoryRequests, ExportFixContextRecordingAndComparisonsReadTheScope) {
  add(kA, "hello there", {{"appName", "Notepad"}, {"date", "2024-05-01T10:20:30.987+02:00"}});
  add(kB, "hidden", {{"delivery", {{"state", "deliveredPosted"}, {"reason", "secureField"}}}});
  add(kC, "theirs", {{"journalOwner", "acct-2"}, {"recording", {{"file", "CCCCCCCC-0000-4000-8000-000000000003.wav"}}}});
  save();

  auto exported = ask<std::optional<std::pair<std::string, std::size_t>>>(
      [](auto r) { return HistoryRequest(request::Export{json::object(), std::move(r)}); });
  ASSERT_TRUE(exported && *exported);
  EXPECT_EQ((*exported)->second, 2u);
  EXPECT_TRUE((*exported)->first.starts_with("[2024-05-01T08:20:30Z] Notepad\nhello there\n\n"));
  EXPECT_EQ((*exported)->first.find("hidden"), std::string::npos);

  auto fix = [&](const std::string& id) {
    return ask<std::optional<json>>([&](auto r) { return HistoryRequest(request::FixWord{id, std::move(r)}); }).value();
  };
  EXPECT_EQ(fix(kA), (json{{"id", kA}, {"text", "hello there"}}));
  EXPECT_EQ(fix(kB), std::nullopt);
  EXPECT_EQ(fix(kC), std::nullopt);

  auto audio = [&](const std::string& id) {
    return ask<std::optional<json>>([&](auto r) { return HistoryRequest(request::RecordingAudio{id, std::move(r)}); })
        .value();
  };
  write_recording("CCCCCCCC-0000-4000-8000-000000000003.wav");
  EXPECT_EQ(audio(kC), std::nullopt);  // another account's
  account_ = "acct-2";
  ASSERT_TRUE(audio(kC));
  EXPECT_EQ((*audio(kC))["file"], recording("CCCCCCCC-0000-4000-8000-000000000003.wav").string());
  std::filesystem::remove(recording("CCCCCCCC-0000-4000-8000-000000000003.wav"));
  EXPECT_EQ(audio(kC), std::nullopt);

  auto comparisons = [&](const std::string& id) {
    return ask<json>([&](auto r) { return HistoryRequest(request::Comparisons{id, std::move(r)}); }).value();
  };
  hw::append_history_comparison(*hw::entry_to_change(owner_.rows, kA),
                                hw::Comparison{"c1", "2024-05-01T00:00:00Z", "hallo", "base", "local", 42, std::nullopt});
  EXPECT_EQ(comparisons(kA),
            (json{{"results", {{{"cleanupLabel", nullptr}, {"route", "local"}, {"model", "base"}, {"text", "hallo"}, {"ms", 42}}}},
                  {"running", false},
                  {"problem", nullptr},
                  {"localOnly", false}}));
  EXPECT_EQ(comparisons("dddddddd-0000-4000-8000-000000000004")["results"], json::array());
}

TEST_F(HistoryRequests, OnlyTheRowsOwnRecordingNameIsUsed) {
  for (const std::string name : {"../AAAAAAAA-0000-4000-8000-000000000001.wav", "..", "sub/AAAAAAAA-0000-4000-8000-000000000001.wav", "B.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(row_recording_file(json{{"id", kA}, {"recording", {{"file", name}}}}), std::nullopt);
  }
  EXPECT_EQ(row_recording_file(json{{"id", kA}, {"recording", {{"file", "AAAAAAAA-0000-4000-8000-000000000001.wav"}}}}), "AAAAAAAA-0000-4000-8000-000000000001.wav");
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
