#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/test_child.h"
#include "testing/killed_writer.h"
#include "testing/temp_home.h"

namespace zuvo::base {
namespace {

namespace fs = std::filesystem;
using zuvo::testing::TempDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Big enough that a write takes a while.
constexpr std::size_t kVersionSize = 256 * 1024;
std::string version(int n) { return testing::file_version(n, kVersionSize); }
bool is_some_version(const std::string& bytes) { return testing::is_whole_version(bytes, kVersionSize); }

// Child: rewrites the file over and over until a timer kills the process at a random moment.
int writer_child(const std::string& path) {
  testing::kill_self_within(std::chrono::microseconds(20'000));
  for (int n = 1;; ++n) {
    if (!write_file_atomically(path, version(n))) return 3;
  }
}
const test_child::Job kWriter("atomic_writer", writer_child);

TEST(AtomicFile, WritesCreateAndReplaceWithoutLeavingTheTemporaryFile) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  ASSERT_TRUE(write_file_atomically(file, "one"));
  EXPECT_EQ(slurp(file), "one");
  ASSERT_TRUE(write_file_atomically(file, ""));
  EXPECT_EQ(slurp(file), "");
  ASSERT_TRUE(write_file_atomically(file, "two"));
  EXPECT_EQ(read_file(file, 100).value(), "two");
  EXPECT_EQ(read_file(file, SIZE_MAX).value(), "two");  // no limit at all
  EXPECT_FALSE(fs::exists(dir.path() / "settings.json.tmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, StaleTemporaryFileFromAKilledWriterDoesNoHarm) {
  TempDir dir;
  const fs::path file = dir.path() / "store.json";
  put(file, "old");
  put(dir.path() / "store.json.tmp", "half-written garbage that is longer than the new content");
  fs::permissions(dir.path() / "store.json.tmp", fs::perms::owner_read);
  EXPECT_EQ(read_file(file, 100).value(), "old");
  ASSERT_TRUE(write_file_atomically(file, "new"));
  EXPECT_EQ(read_file(file, 100).value(), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "store.json.tmp"));
}

TEST(AtomicFile, CustomTemporaryName) {
  TempDir dir;
  const fs::path file = dir.path() / "meetings.json";
  put(dir.path() / ".store-1-meetings.json", "stale");
  ASSERT_TRUE(write_file_atomically(file, "x", {.temp_name = ".store-1-meetings.json"}));
  EXPECT_EQ(slurp(file), "x");
  EXPECT_FALSE(fs::exists(dir.path() / ".store-1-meetings.json"));
}

TEST(AtomicFile, KeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  const fs::path file = dir.path() / "secret.bin";
  ASSERT_TRUE(write_file_atomically(file, "a", {.owner_only = true}));
  const auto owner_rw = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(file).permissions(), owner_rw);
  ASSERT_TRUE(write_file_atomically(file, "b"));
  EXPECT_EQ(fs::status(file).permissions(), owner_rw);
}

TEST(AtomicFile, AKilledWriterLeavesTheOldOrTheNewFileNeverAMix) {
  TempDir dir;
  const fs::path file = dir.path() / "journal.json";
  ASSERT_TRUE(write_file_atomically(file, version(0)));
  for (int round = 0; round < 8; ++round) {
    test_child::run("atomic_writer", file.string());
    auto bytes = read_file(file, 1 << 20);
    ASSERT_TRUE(bytes) << bytes.error().message;
    ASSERT_TRUE(is_some_version(*bytes)) << "round " << round << ": " << bytes->substr(0, 16);
    // Whatever the killed writer left behind, the next write and read work.
    ASSERT_TRUE(write_file_atomically(file, version(0)));
    ASSERT_EQ(read_file(file, 1 << 20).value(), version(0));
  }
}

TEST(AtomicFile, WriteFailuresCarryCodesAndLeaveTheOldFile) {
  TempDir dir;
  put(dir.path() / "plain", "x");
  fs::create_directory(dir.path() / "occupied");
  put(dir.path() / "occupied" / "child", "x");
  struct Case {
    const char* name;
    fs::path target;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"missing folder", dir.path() / "nope" / "f.json", "not_found"},
      {"folder is a file", dir.path() / "plain" / "f.json", "not_found"},
      {"target is a folder", dir.path() / "occupied", "io"},
  };
  for (const auto& c : cases) {
    auto st = write_file_atomically(c.target, "data");
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().code, c.code) << c.name << ": " << st.error().message;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "occupied"));
  EXPECT_FALSE(fs::exists(dir.path() / "occupied.tmp"));
}

TEST(AtomicFile, ReadOnlyFolderIsPermissionDenied) {
  TempDir dir;
  const fs::path folder = dir.path() / "ro";
  fs::create_directory(folder);
  put(folder / "f.json", "old");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (std::ofstream(folder / "probe")) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "running with privileges that ignore folder permissions";
  }
  auto st = write_file_atomically(folder / "f.json", "new");
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "permission_denied");
  EXPECT_EQ(slurp(folder / "f.json"), "old");
}

TEST(AtomicFile, JsonIsWrittenCompactOrPrettyAndBadUtf8IsRefused) {
  TempDir dir;
  const fs::path file = dir.path() / "a.json";
  const nlohmann::json value = {{"b", 1}, {"a", {true, nullptr}}};
  ASSERT_TRUE(write_json_atomically(file, value));
  EXPECT_EQ(slurp(file), R"({"a":[true,null],"b":1})");
  ASSERT_TRUE(write_json_atomically(file, value, true));
  EXPECT_EQ(slurp(file), "{\n  \"a\": [\n    true,\n    null\n  ],\n  \"b\": 1\n}");
  auto st = write_json_atomically(file, nlohmann::json{{"k", "\xFF"}});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "invalid_value");
  EXPECT_EQ(nlohmann::json::parse(slurp(file)), value);
}

TEST(AtomicFile, ReadIsCappedAndReportsMissingFiles) {
  TempDir dir;
  put(dir.path() / "ten", "0123456789");
  EXPECT_EQ(read_file(dir.path() / "ten", 10).value(), "0123456789");
  EXPECT_EQ(read_file(dir.path() / "ten", 9).error().code, "too_large");
  EXPECT_EQ(read_file(dir.path() / "missing", 10).error().code, "not_found");
  EXPECT_EQ(read_file(dir.path(), 10).error().code, "io");
  put(dir.path() / "empty", "");
  EXPECT_EQ(read_file(dir.path() / "empty", 0).value(), "");
}

TEST(AtomicFile, SetAsideNeverOverwrites) {
  TempDir dir;
  const fs::path file = dir.path() / "meetings-settings.json";
  const fs::path aside = dir.path() / "meetings-settings.json.damaged";
  put(file, "broken 1");
  ASSERT_TRUE(set_aside(file, aside));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(slurp(aside), "broken 1");

  put(file, "broken 2");
  auto st = set_aside(file, aside);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "already_exists");
  EXPECT_EQ(slurp(aside), "broken 1");
  EXPECT_EQ(slurp(file), "broken 2");

  EXPECT_EQ(set_aside(dir.path() / "missing", dir.path() / "x").error().code, "not_found");
}

TEST(AtomicFile, DamagedFilesGetDistinctNamesEvenInTheSameMillisecond) {
  TempDir dir;
  const fs::path file = dir.path() / "history.json";
  const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'714'564'800'123));
  std::vector<fs::path> asides;
  for (int i = 0; i < 3; ++i) {
    put(file, "damaged " + std::to_string(i));
    auto aside = set_aside_damaged(file, now);
    ASSERT_TRUE(aside) << aside.error().message;
    asides.push_back(*aside);
  }
  EXPECT_EQ(asides[0].filename(), "history.json.damaged-1714564800123");
  EXPECT_EQ(asides[1].filename(), "history.json.damaged-1714564800123-2");
  EXPECT_EQ(asides[2].filename(), "history.json.damaged-1714564800123-3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(slurp(asides[i]), "damaged " + std::to_string(i));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(set_aside_damaged(file, now).error().code, "not_found");
}

}  // namespace
}  // namespace zuvo::base
