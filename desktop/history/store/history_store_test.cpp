#include "desktop/history/store/history_store.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/test_child.h"
#include "desktop/history/store/history_array_check.h"
#include "os/files/file_steps.h"
#include "testing/killed_writer.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::history::store {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A history array of `count` entries, each saying which version it belongs to.
std::string history_version(int version, int count = 40) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += fmt::format(R"({{"id":"00000000-0000-4000-8000-{:012d}","text":"version {} {}"}})", i, version,
                       std::string(200, 'x'));
  }
  return out + "]";
}

std::string code_of(const base::Status& s) { return s ? "" : s.error().code; }
template <class T>
std::string code_of(const base::Result<T>& r) {
  return r ? "" : r.error().code;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  base::Result<HistoryStore> open(bool windows = true, SourcePublisher publisher = write_file_staged,
                                  WallClockMs clock = {}) {
    return open_history_store(dir_.path(), std::nullopt, windows, std::move(publisher), std::move(clock));
  }
  fs::path at(const std::string& name) const { return dir_.path() / name; }
  void put_marker(const std::string& owner, std::uint64_t generation, const std::string& format) {
    OwnershipMarkerV1 m;
    m.store = "history";
    m.format = format;
    m.owner = owner;
    m.owner_generation = generation;
    m.lock = "exclusive_file";
    m.transferred_at_ms = 1;
    put(at("history.owner.json"), serialize_ownership_marker(m));
  }

  TempDir dir_;
};

TEST_F(HistoryStoreTest, AFreshFolderOpensWithoutWritingAndTheFirstPublicationTakesOwnership) {
  auto store = open();
  ASSERT_TRUE(store) << code_of(store);
  EXPECT_FALSE(fs::exists(at("history.owner.json")));
  EXPECT_TRUE(fs::exists(at("history.json.lock")));
  EXPECT_TRUE(fs::exists(at("history.writer.lock")));
  EXPECT_EQ(store->inspect_history(), "absent");
  ASSERT_EQ(code_of(store->publish_source("history.json", "[]")), "");
  EXPECT_EQ(slurp(at("history.json")), "[]");
  auto marker = parse_ownership_marker(slurp(at("history.owner.json")));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->owner, kDesktopOwnerId);
  EXPECT_EQ(marker->owner_generation, 1u);
  EXPECT_FALSE(marker->previous_owner);
  EXPECT_EQ(marker->lock, "exclusive_file");
  EXPECT_EQ(marker->format, "windows-history-json-v1");
  EXPECT_EQ(kDesktopOwnerId.size(), 17u);

  // A later open finds its own marker and does not rewrite it.
  const auto before = slurp(at("history.owner.json"));
  store = base::fail("x");
  auto again = open();
  ASSERT_TRUE(again);
  ASSERT_EQ(code_of(again->publish_source("history.json", history_version(1))), "");
  EXPECT_EQ(slurp(at("history.owner.json")), before);
}

TEST_F(HistoryStoreTest, AnotherOwnersMarkerIsTakenOverWithTheNextGeneration) {
  put_marker("other-owner", 4, "windows-history-json-v1");
  auto store = open(true, write_file_staged, [] { return std::optional<std::int64_t>(1234); });
  ASSERT_TRUE(store) << code_of(store);
  ASSERT_EQ(code_of(store->publish_source("favorites.json", "{}")), "");
  EXPECT_EQ(slurp(at("history.owner.json")),
            R"({"format":"windows-history-json-v1","lock":"exclusive_file","owner":"zuvo-desktop-host",)"
            R"("ownerGeneration":5,"previousOwner":"other-owner","schemaVersion":1,"store":"history",)"
            R"("transferredAtMs":1234})"
            "\n");
}

TEST_F(HistoryStoreTest, MarkersThatCannotBeTrustedBlockTheOpen) {
  struct Case {
    std::string name;
    std::string marker;
    std::string code;
  };
  const std::string valid = R"({"format":"windows-history-json-v1","lock":"none","owner":"o","ownerGeneration":1,)"
                            R"("schemaVersion":1,"store":"history","transferredAtMs":1})";
  std::string exactly_4096 = valid;
  exactly_4096.insert(exactly_4096.size() - 1, std::string(4096 - valid.size(), ' '));
  const Case cases[] = {
      {"mac format", R"({"format":"mac-history-json-v1","lock":"none","owner":"o","ownerGeneration":1,)"
                     R"("schemaVersion":1,"store":"history","transferredAtMs":1})",
       "owner_marker_unsupported"},
      {"other store", R"({"format":"windows-history-json-v1","lock":"none","owner":"o","ownerGeneration":1,)"
                      R"("schemaVersion":1,"store":"settings","transferredAtMs":1})",
       "owner_marker_unsupported"},
      {"schema 2", R"({"format":"windows-history-json-v1","lock":"none","owner":"o","ownerGeneration":1,)"
                   R"("schemaVersion":2,"store":"history","transferredAtMs":1})",
       "owner_marker_unsupported"},
      {"not json", "garbage", "owner_marker_unsupported"},
      {"exactly 4096 bytes", exactly_4096, ""},
      {"4097 bytes", exactly_4096 + " ", "owner_marker_corrupt"},
  };
  for (const auto& c : cases) {
    put(at("history.owner.json"), c.marker);
    EXPECT_EQ(code_of(open()), c.code) << c.name;
  }
  // A hard-linked marker, or a folder in its place, is corrupt too.
  put(at("history.owner.json"), valid);
  fs::create_hard_link(at("history.owner.json"), at("second-name"));
  EXPECT_EQ(code_of(open()), "owner_marker_corrupt");
  fs::remove(at("second-name"));
  fs::remove(at("history.owner.json"));
  fs::create_directory(at("history.owner.json"));
  EXPECT_EQ(code_of(open()), "owner_marker_corrupt");
}

TEST_F(HistoryStoreTest, NotAFolderIsRefused) {
  EXPECT_EQ(code_of(open_history_store(dir_.path() / "missing", std::nullopt, true, write_file_staged)),
            "directory_unavailable");
  put(at("file"), "x");
  EXPECT_EQ(code_of(open_history_store(at("file"), std::nullopt, true, write_file_staged)), "directory_unavailable");
  fs::create_directory(at("real"));
  fs::create_directory_symlink(at("real"), at("link"));
  EXPECT_EQ(code_of(open_history_store(at("link"), std::nullopt, true, write_file_staged)), "namespace_unavailable");
}

int open_child(const std::string& dir) {
  auto store = open_history_store(dir, std::nullopt, true, write_file_staged);
  if (store) return 20;
  return store.error().code == "writer_lock_busy" ? 10 : 30;
}
const base::test_child::Job kOpenChild("history_store_open", open_child);
int exit_code(int status) { return status >= 256 ? status / 256 : status; }

TEST_F(HistoryStoreTest, ASecondOpenerIsKeptOutUntilTheStoreIsDropped) {
  auto first = open();
  ASSERT_TRUE(first);
  EXPECT_EQ(code_of(open()), "writer_lock_busy");
  EXPECT_EQ(exit_code(base::test_child::run("history_store_open", dir_.path().string())), 10);
  first = base::fail("dropped");
  EXPECT_EQ(exit_code(base::test_child::run("history_store_open", dir_.path().string())), 20);
  EXPECT_TRUE(open());
}

TEST_F(HistoryStoreTest, AMarkerReplacedByHandStopsEveryWrite) {
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_EQ(code_of(store->publish_source("history.json", "[]")), "");
  // Same bytes, but a new file.
  const auto bytes = slurp(at("history.owner.json"));
  put(at("copy"), bytes);
  fs::rename(at("copy"), at("history.owner.json"));
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "owner_marker_changed");
  EXPECT_EQ(code_of(store->verify_ownership()), "owner_marker_changed");
  // A fresh open accepts it again.
  store = base::fail("dropped");
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_EQ(code_of(again->publish_source("history.json", "[]")), "");
}

TEST_F(HistoryStoreTest, AMarkerThatVanishesOrAppearsStopsEveryWrite) {
  auto store = open();
  ASSERT_TRUE(store);
  put_marker("intruder", 1, "windows-history-json-v1");
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "owner_marker_changed");
  EXPECT_FALSE(fs::exists(at("history.json")));
}

TEST_F(HistoryStoreTest, AFolderPutInTheStoresPlaceStopsEveryWrite) {
  const fs::path folder = at("History");
  fs::create_directory(folder);
  auto store = open_history_store(folder, std::nullopt, true, write_file_staged);
  ASSERT_TRUE(store);
  fs::rename(folder, at("Moved"));
  fs::create_directory(folder);
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "namespace_changed");
  EXPECT_FALSE(fs::exists(folder / "history.json"));
}

TEST_F(HistoryStoreTest, ALockFileReplacedStopsEveryWrite) {
  auto store = open();
  ASSERT_TRUE(store);
  fs::remove(at("history.writer.lock"));
  put(at("history.writer.lock"), "");
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "writer_namespace_changed");
}

TEST_F(HistoryStoreTest, ALeftoverTemporaryMarkerWithTheSameNameFailsTheWriteAndIsRemoved) {
  const fs::path leftover = at(fmt::format("history.owner.json.{}-{}.tmp", os::current_process_id(), 777));
  put(leftover, "left by a crash");
  auto store = open(true, write_file_staged, [] { return std::optional<std::int64_t>(777); });
  ASSERT_TRUE(store) << code_of(store);
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "owner_marker_write_failed");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(at("history.owner.json")));
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "");
}

TEST_F(HistoryStoreTest, AClockBefore1970RefusesTheMarker) {
  auto store = open(true, write_file_staged, [] { return std::optional<std::int64_t>(); });
  ASSERT_TRUE(store);
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "clock_unavailable");
}

TEST_F(HistoryStoreTest, DamagedHistoryFilesAreSetAsideAndNeverTouchedAgain) {
  put(at("history.json"), "not json at all");
  {
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->inspect_history(), "history.json.corrupt");
    EXPECT_FALSE(fs::exists(at("history.json")));
    EXPECT_EQ(slurp(at("history.json.corrupt")), "not json at all");
    // The next publication creates the file anew.
    EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "");
  }
  put(at("history.json"), "[{\"id\":1}]");
  auto store = open();
  ASSERT_TRUE(store);
  auto status = store->inspect_history();
  ASSERT_TRUE(status);
  ASSERT_TRUE(status->starts_with("history.json.corrupt.")) << *status;
  const std::string uuid = status->substr(std::string("history.json.corrupt.").size());
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos);
  for (char c : uuid) EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'));
  EXPECT_EQ(slurp(at(*status)), "[{\"id\":1}]");
  EXPECT_EQ(slurp(at("history.json.corrupt")), "not json at all");
}

TEST_F(HistoryStoreTest, InspectionStates) {
  auto store = open();
  ASSERT_TRUE(store);
  put(at("history.json"), "");
  EXPECT_EQ(store->inspect_history(), "empty");
  // An empty history file is adopted by its first publication without a content check.
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "");
  EXPECT_EQ(store->inspect_history(), "readable");
  store->set_history_held(true);
  EXPECT_EQ(code_of(store->inspect_history()), "history_source_held");
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "history_source_held");
  store->set_history_held(false);
  store->held_names().insert("favorites.json");
  EXPECT_EQ(code_of(store->publish_source("favorites.json", "{}")), "auxiliary_source_held");
  store->set_closing(true);
  EXPECT_EQ(code_of(store->inspect_history()), "closing");
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "closing");
}

TEST_F(HistoryStoreTest, FilesTheStoreCannotRecogniseAreNeverOverwritten) {
  auto store = open();
  ASSERT_TRUE(store);
  put(at("favorites.json"), "{{ not json");
  EXPECT_EQ(code_of(store->publish_source("favorites.json", "{}")), "unknown_custody");
  EXPECT_EQ(slurp(at("favorites.json")), "{{ not json");
  // Recognisable content not seen before is adopted.
  put(at("history-deletes.json"), "{\"a\":1}");
  EXPECT_EQ(code_of(store->publish_source("history-deletes.json", "{}")), "");
}

TEST_F(HistoryStoreTest, AFileChangedSinceTheStoreSawItIsRefused) {
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_EQ(code_of(store->publish_source("history.json", history_version(1))), "");
  put(at("history.json"), history_version(2));
  EXPECT_EQ(code_of(store->publish_source("history.json", history_version(3))), "source_changed");
  EXPECT_EQ(slurp(at("history.json")), history_version(2));
}

TEST_F(HistoryStoreTest, RefusedRequests) {
  auto store = open();
  ASSERT_TRUE(store);
  for (std::string name : {std::string("history.json.lock"), std::string("history.owner.json"),
                           std::string("history.writer.lock"), std::string("a/b"), std::string("a\\b"),
                           std::string("."), std::string(".."), std::string(), std::string("a\0b", 3)}) {
    EXPECT_EQ(code_of(store->publish_source(name, "{}")), "invalid_request") << name;
  }
  EXPECT_EQ(code_of(store->publish_source("history.json", "{}")), "unknown_custody");
  EXPECT_EQ(code_of(store->publish_source("favorites.json", "{")), "unknown_custody");
}

TEST_F(HistoryStoreTest, APublisherThatWritesNothingIsNotBelieved) {
  auto store = open(true, [](const fs::path&, std::string_view) { return true; });
  ASSERT_TRUE(store);
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "publication_unconfirmed");
  EXPECT_FALSE(fs::exists(at("history.json")));
  // The store noted the file as absent, so a file that appears later counts as changed.
  put(at("history.json"), "[]");
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "source_changed");
}

TEST_F(HistoryStoreTest, APublisherThatLeavesTheOldContentIsNotBelieved) {
  put(at("history.json"), "[]");
  int calls = 0;
  auto store = open(true, [&](const fs::path& path, std::string_view bytes) {
    return ++calls == 1 ? true : write_file_staged(path, bytes);
  });
  ASSERT_TRUE(store);
  EXPECT_EQ(code_of(store->publish_source("history.json", history_version(1))), "publication_unconfirmed");
  // The unchanged content's digest was kept: the next publication goes ahead.
  EXPECT_EQ(code_of(store->publish_source("history.json", history_version(1))), "");
  EXPECT_EQ(slurp(at("history.json")), history_version(1));
}

TEST_F(HistoryStoreTest, SourcesThatAreNotPlainOneNameFilesAreUnavailable) {
  auto store = open();
  ASSERT_TRUE(store);
  put(at("history.json"), "[]");
  fs::create_hard_link(at("history.json"), at("other"));
  EXPECT_EQ(code_of(store->inspect_history()), "source_unavailable");
  EXPECT_EQ(code_of(store->publish_source("history.json", "[]")), "source_unavailable");
  fs::remove(at("other"));
  fs::remove(at("history.json"));
  fs::create_symlink(at("elsewhere.json"), at("history.json"));
  EXPECT_EQ(code_of(store->inspect_history()), "source_unavailable");
}

TEST_F(HistoryStoreTest, ASourceOverTheLimitIsNotRead) {
  {
    std::ofstream(at("big.json"));
  }
  fs::resize_file(at("big.json"), kSourceMaxBytes + 1);  // sparse: no real bytes written
  EXPECT_EQ(code_of(read_source(at("big.json"))), "source_too_large");
  auto missing = read_source(at("missing.json"));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

// Child: publishes history versions until it is killed, noting each confirmed one.
int writer_child(const std::string& dir) {
  auto store = open_history_store(dir, std::nullopt, true, write_file_staged);
  if (!store) return 3;
  auto status = store->inspect_history();
  if (!status || *status != "readable") return 4;
  const auto confirmed = fs::path(dir) / "confirmed.txt";
  const int start = std::stoi(slurp(confirmed));
  testing::kill_self_within(std::chrono::microseconds(300'000));
  for (int n = start + 1;; ++n) {
    if (!store->publish_source("history.json", history_version(n, 400))) return 5;
    if (!base::write_file_atomically(confirmed, std::to_string(n))) return 6;
  }
}
const base::test_child::Job kWriterChild("history_store_writer", writer_child);

TEST_F(HistoryStoreTest, AWriterKilledAtAnyPointLeavesTheOldOrTheNewHistory) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_EQ(code_of(store->publish_source("history.json", history_version(0, 400))), "");
  }
  put(at("confirmed.txt"), "0");
  for (int round = 0; round < 15; ++round) {
    const int status = base::test_child::run("history_store_writer", dir_.path().string());
    ASSERT_EQ(status & 0x7f, 9) << "the child was meant to be killed, it ended with " << status;
    const int confirmed = std::stoi(slurp(at("confirmed.txt")));
    // The locks died with the child; the history holds the last confirmed version or the next.
    auto store = open();
    ASSERT_TRUE(store) << code_of(store);
    EXPECT_EQ(store->inspect_history(), "readable") << "round " << round;
    const auto bytes = slurp(at("history.json"));
    EXPECT_TRUE(bytes == history_version(confirmed, 400) || bytes == history_version(confirmed + 1, 400))
        << "round " << round << " confirmed " << confirmed << ": " << bytes.substr(0, 80);
    if (bytes == history_version(confirmed + 1, 400)) put(at("confirmed.txt"), std::to_string(confirmed + 1));
  }
  EXPECT_GT(std::stoi(slurp(at("confirmed.txt"))), 0) << "no child got a write through";
}

}  // namespace
}  // namespace zuvo::desktop::history::store
