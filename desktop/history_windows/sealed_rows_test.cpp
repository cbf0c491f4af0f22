#include "desktop/history_windows/sealed_rows.h"

#include <string>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "desktop/history/store/history_store.h"
#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/favorites.h"
#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/test_rows.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;
using test::id_of;

// Two users of one machine: each has its own protected store.
class SealedRows : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::unique_ptr<os::ProtectedStore> mine_ = os::make_user_protected_store(dir_.path() / "me" / "key");
  std::unique_ptr<os::ProtectedStore> theirs_ = os::make_user_protected_store(dir_.path() / "them" / "key");
  PayloadSealer me_ = history_sealer(*mine_);
  PayloadSealer them_ = history_sealer(*theirs_);

  std::string plain(int n, int day) {
    return fmt::format(R"({{"id":"{}","date":"2024-01-{:02d}T00:00:00.000+00:00","text":"entry {}"}})", id_of(n),
                       day, n);
  }
  std::string envelope(const std::string& id, const std::string& cipher, const std::string& kind = "history") {
    return R"({"Ciphertext":")" + cipher + R"(","Kind":")" + kind +
           R"(","NativePayloadVersion":1,"Owner":"windows-dpapi-v1","id":")" + id + "\"}";
  }
  std::string sealed_by(const PayloadSealer& sealer, const std::string& plain_entry) {
    return base::base64_encode(*sealer.seal(plain_entry));
  }
};

TEST_F(SealedRows, RefusedFiles) {
  struct Case {
    std::string name;
    std::string text;
    HistoryReadError error;
  };
  const Case cases[] = {
      {"not json", "[", HistoryReadError::NotAnArray},
      {"object", "{}", HistoryReadError::NotAnArray},
      {"number element", "[1]", HistoryReadError::BadRow},
      {"plain without id", R"([{"text":"x"}])", HistoryReadError::BadRow},
      {"plain with Id only", R"([{"Id":")" + id_of(1) + R"("}])", HistoryReadError::BadRow},
      {"envelope short id", "[" + envelope("1234", "AAAA") + "]", HistoryReadError::BadRow},
      {"ids differ in case only",
       R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e"},{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E"}])",
       HistoryReadError::DuplicateId},
  };
  for (const auto& c : cases) {
    auto read = read_history_rows(c.text, me_);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error(), c.error) << c.name;
  }
  auto blank = read_history_rows(" \n\r\t ", me_);
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->rows.empty());
  EXPECT_EQ(blank->sealed + blank->locked + blank->plain, 0u);
}

TEST_F(SealedRows, PlainRowsAreSealedOnTheNextWriteAndReadBack) {
  auto read = read_history_rows("[" + plain(1, 1) + "," + plain(2, 3) + "]", me_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->plain, 2u);
  EXPECT_EQ(read->rows[0].id, *history_id_upper(id_of(2)));  // newest first
  auto text = write_history_rows(read->rows, me_);
  ASSERT_TRUE(text) << text.error().code;
  EXPECT_EQ(text->find("entry 1"), std::string::npos) << "entries are sealed";
  auto file = parse_json_text(*text).value();
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[1]["Kind"], "history");
  EXPECT_EQ(file[1]["NativePayloadVersion"], 1);
  EXPECT_EQ(file[1]["Owner"], "windows-dpapi-v1");
  EXPECT_EQ(file[1]["id"], id_of(1));
  EXPECT_TRUE(text->starts_with(R"([{"Ciphertext":")"));
  // An unchanged list writes the same bytes: nothing is sealed twice.
  EXPECT_EQ(write_history_rows(read->rows, me_), text);

  auto again = read_history_rows(*text, me_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sealed, 2u);
  EXPECT_EQ(again->rows[1].entry, parse_json_text(plain(1, 1)).value());
}

TEST_F(SealedRows, RowsSealedForAnotherUserAreLockedAndKeptAsTheyWere) {
  const std::string foreign = envelope(id_of(1), sealed_by(them_, plain(1, 9)));
  const std::string damaged = envelope(id_of(2), "not*base64");
  const std::string other_id = envelope(id_of(3), sealed_by(me_, plain(4, 9)));
  const std::string wrong_kind = envelope(id_of(5), sealed_by(me_, plain(5, 9)), "favorites");
  const std::string upper_id_only = R"({"Ciphertext":")" + sealed_by(me_, plain(6, 2)) +
                                    R"(","Kind":"history","NativePayloadVersion":1,"Owner":"windows-dpapi-v1","Id":")" +
                                    id_of(6) + "\"}";
  auto read = read_history_rows(
      "[" + foreign + "," + damaged + "," + other_id + "," + wrong_kind + "," + upper_id_only + "," + plain(7, 1) + "]",
      me_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->locked, 4u);
  EXPECT_EQ(read->sealed, 1u);
  EXPECT_EQ(read->plain, 1u);
  // Readable rows first (newest first), then the locked ones in file order.
  EXPECT_TRUE(read->rows[0].readable);
  EXPECT_EQ(read->rows[0].id, *history_id_upper(id_of(6)));
  EXPECT_FALSE(read->rows[2].readable);
  EXPECT_EQ(read->rows[2].id, *history_id_upper(id_of(1)));

  auto text = write_history_rows(read->rows, me_);
  ASSERT_TRUE(text);
  auto file = parse_json_text(*text).value();
  EXPECT_EQ(file[2], parse_json_text(foreign).value());
  EXPECT_EQ(file[3], parse_json_text(damaged).value());

  // The other user opens their own row, and only that one.
  auto theirs = read_history_rows(*text, them_);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->sealed, 1u);
  EXPECT_EQ(theirs->locked, 5u);
}

TEST_F(SealedRows, WriteFailures) {
  HistoryRows rows = {HistoryRow{false, json::object(), *history_id_upper(id_of(1)), std::nullopt}};
  EXPECT_EQ(write_history_rows(rows, me_).error().code, "row_missing");
  rows = {test::row(1, 1)};
  PayloadSealer broken{[](std::string_view) -> base::Result<std::string> { return base::fail("x"); }, nullptr};
  EXPECT_EQ(write_history_rows(rows, broken).error().code, "seal_failed");
  rows[0].entry["text"] = std::string("\xff");
  EXPECT_EQ(write_history_rows(rows, me_).error().code, "encode_failed");
}

TEST_F(SealedRows, HistorySurvivesTheStoreRoundTrip) {
  const auto folder = dir_.path() / "History";
  std::filesystem::create_directory(folder);
  std::string written;
  {
    auto store = history::store::open_history_store(folder, std::nullopt, true, history::store::write_file_staged);
    ASSERT_TRUE(store);
    ASSERT_EQ(store->inspect_history(), "absent");
    HistoryRows rows = {test::row(1, 1, R"("text":"first")"), test::row(2, 2, R"("text":"second")")};
    auto text = write_history_rows(rows, me_);
    ASSERT_TRUE(text);
    ASSERT_TRUE(store->publish_source("history.json", *text)) << "sealed rows pass the history array check";
    written = *text;
  }
  auto store = history::store::open_history_store(folder, std::nullopt, true, history::store::write_file_staged);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->inspect_history(), "readable");
  auto bytes = history::store::read_source(folder / "history.json");
  ASSERT_TRUE(bytes && *bytes);
  auto read = read_history_rows(**bytes, me_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sealed, 2u);
  EXPECT_EQ(history_json_text(read->rows[0].entry), "second");
}

TEST_F(SealedRows, FavoritesFiles) {
  struct Case {
    std::string name;
    std::string text;
    bool unreadable;
    std::size_t items;
  };
  const std::string item = R"({"id":")" + id_of(1) + R"("})";
  const Case cases[] = {
      {"blank", "  \n", false, 0},
      {"not json", "{", true, 0},
      {"bare array", "[" + item + "]", false, 1},
      {"object", R"({"version":1,"items":[)" + item + R"(],"localEditRevisions":{"a":1}})", false, 1},
      {"version 2", R"({"version":2,"items":[]})", true, 0},
      {"items not objects", R"({"version":1,"items":[1]})", true, 0},
      {"revisions not object", R"({"version":1,"items":[],"localEditRevisions":[]})", true, 0},
      {"number", "5", true, 0},
      {"envelope of kind history",
       envelope(id_of(1), sealed_by(me_, R"({"version":1,"items":[]})")).substr(0) , true, 0},
      {"envelope sealed for another user",
       R"({"Ciphertext":")" + sealed_by(them_, R"({"version":1,"items":[]})") +
           R"(","Kind":"favorites","NativePayloadVersion":1,"Owner":"windows-dpapi-v1"})",
       true, 0},
  };
  for (const auto& c : cases) {
    auto store = read_favorites_file(c.text, me_);
    EXPECT_EQ(store.unreadable, c.unreadable) << c.name;
    EXPECT_EQ(store.items.size(), c.items) << c.name;
  }
}

TEST_F(SealedRows, FavoritesRoundTripAndOperations) {
  FavoritesStore empty;
  auto sealed = seal_favorites_payload(empty, me_);
  ASSERT_TRUE(sealed);
  EXPECT_TRUE(sealed->starts_with(R"({"Ciphertext":")"));
  EXPECT_TRUE(sealed->ends_with(R"(","Kind":"favorites","NativePayloadVersion":1,"Owner":"windows-dpapi-v1"})"));
  auto cipher = parse_json_text(*sealed).value()["Ciphertext"].get<std::string>();
  EXPECT_EQ(*me_.open(*base::base64_decode_to_string(cipher)), R"({"items":[],"localEditRevisions":{},"version":1})");

  FavoritesStore store = read_favorites_file(
      R"({"version":1,"items":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","note":"x"},{"id":"nope"},{"x":1}],)"
      R"("localEditRevisions":{"k":[1,2]}})",
      me_);
  ASSERT_FALSE(store.unreadable);
  auto again = read_favorites_file(*seal_favorites_payload(store, me_), me_);
  EXPECT_EQ(again, store);
  EXPECT_TRUE(read_favorites_file(*seal_favorites_payload(store, me_), them_).unreadable);

  EXPECT_EQ(favorite_item_index(store.items, "0f8fad5b-d9cb-469f-a165-70867728950e"), 0u);
  EXPECT_EQ(favorite_item_index(store.items, "nope"), std::nullopt);
  const std::vector<std::string> junk = {"nope", "x"};
  EXPECT_FALSE(remove_deleted_favorites(store, junk));
  const std::vector<std::string> ids = {"0f8fad5b-d9cb-469f-a165-70867728950e"};
  EXPECT_TRUE(remove_deleted_favorites(store, ids));
  EXPECT_EQ(store.items.size(), 2u);

  FavoritesStore broken;
  broken.unreadable = true;
  EXPECT_EQ(seal_favorites_payload(broken, me_).error().code, "favorites_unreadable");
  EXPECT_FALSE(remove_deleted_favorites(broken, ids));
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
