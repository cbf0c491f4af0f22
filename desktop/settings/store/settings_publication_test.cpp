#include "desktop/settings/store/settings_publication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "base/test_child.h"
#include "testing/killed_writer.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::settings::store {
namespace {

namespace fs = std::filesystem;
using zuvo::testing::TempDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SettingsTempName, IsBuiltFromBasePidTimeAndCounterInHex) {
  struct Case {
    fs::path target;
    std::uint64_t pid, nanos, counter;
    std::string want;
  };
  const Case cases[] = {
      {"/a/settings.json", 255, 26, 0, ".settings.json.tmp-ff-1a-0"},
      {"/a/custom.json", 1, 0, 0xabc, ".custom.json.tmp-1-0-abc"},
      {"/a/dir/", 16, 1'700'000'000'000'000'000, 1, ".settings.tmp-10-17979cfe362a0000-1"},
      {"/a/\xff\xfe.json", 2, 3, 4, ".settings.tmp-2-3-4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_temp_name(c.target, c.pid, c.nanos, c.counter), c.want) << c.target;
  }
}

TEST(SettingsPublication, TemporaryFilesOfOneProcessNeverShareAName) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  auto a = write_settings_temp(target, "a", std::nullopt);
  auto b = write_settings_temp(target, "b", std::nullopt);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->parent_path(), dir.path());
  EXPECT_TRUE(a->filename().string().starts_with(".settings.json.tmp-"));
  EXPECT_EQ(slurp(*a), "a");
  EXPECT_EQ(slurp(*b), "b");
}

TEST(SettingsPublication, WriteAndPublishReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  ASSERT_TRUE(write_and_publish_settings(target, "one", std::nullopt, nullptr));
  ASSERT_TRUE(write_and_publish_settings(target, "two", std::nullopt, nullptr));
  EXPECT_EQ(slurp(target), "two");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(SettingsPublication, InjectedFaultsFailWhereTheySayAndLeaveTheFilesAsDocumented) {
  struct Case {
    InjectedFault fault;
    IoErrorKind kind;
    std::string message;
    std::string target_after;
  };
  const Case cases[] = {
      {InjectedFault::before_write, IoErrorKind::StorageFull, "injected_before_write", "old"},
      {InjectedFault::before_rename, IoErrorKind::Interrupted, "injected_before_rename", "old"},
      {InjectedFault::after_rename, IoErrorKind::Interrupted, "injected_after_rename", "new"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path target = dir.path() / "settings.json";
    put(target, "old");
    auto result = write_and_publish_settings(target, "new", c.fault, nullptr);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), (IoError{c.kind, c.message}));
    EXPECT_EQ(slurp(target), c.target_after) << c.message;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"}) << c.message;
  }
}

TEST(SettingsPublication, AFailedRenameDeletesTheTemporaryFileAndReportsTheSystemKind) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  fs::create_directory(target);
  put(target / "inside", "x");
  auto result = write_and_publish_settings(target, "new", std::nullopt, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, IoErrorKind::IsADirectory);
  EXPECT_EQ(result.error().description(), "is a directory");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(SettingsPublication, ATemporaryFileThatCannotBeCreatedIsReportedByKind) {
  TempDir dir;
  auto result = write_settings_temp(dir.path() / "missing" / "settings.json", "x", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description(), "entity not found");
}

class ScriptedPublisher : public SettingsPublisher {
 public:
  enum class Mode { exact, extra_byte, fails, throws };
  explicit ScriptedPublisher(Mode mode) : mode_(mode) {}
  IoResult<void> publish(const fs::path& target, std::string_view bytes) override {
    switch (mode_) {
      case Mode::exact: put(target, std::string(bytes)); return {};
      case Mode::extra_byte: put(target, std::string(bytes) + "!"); return {};
      case Mode::fails: return std::unexpected(IoError{IoErrorKind::PermissionDenied, "nope"});
      case Mode::throws: throw std::runtime_error("publisher broke");
    }
    return {};
  }

 private:
  Mode mode_;
};

TEST(SettingsPublication, AnExternalPublisherIsCheckedByReadingTheTargetBack) {
  using Mode = ScriptedPublisher::Mode;
  struct Case {
    Mode mode;
    std::optional<IoError> error;
  };
  const Case cases[] = {
      {Mode::exact, std::nullopt},
      {Mode::extra_byte, IoError{IoErrorKind::InvalidData, "publisher_bytes_mismatch"}},
      {Mode::fails, IoError{IoErrorKind::PermissionDenied, "nope"}},
      {Mode::throws, IoError{IoErrorKind::Other, "publisher_panicked"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path target = dir.path() / "settings.json";
    put(target, "old");
    ScriptedPublisher publisher(c.mode);
    // Injected rename faults do not apply when a publisher replaces the rename.
    auto result = write_and_publish_settings(target, "new", InjectedFault::after_rename, &publisher);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result);
      EXPECT_EQ(slurp(target), "new");
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
  }
}

TEST(SettingsFileRead, AcceptsUpToTheLimitAndRefusesOtherShapes) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  auto missing = read_settings_file(target);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::nullopt);

  put(target, std::string(kSettingsFileMaxBytes, ' '));
  auto exact = read_settings_file(target);
  ASSERT_TRUE(exact && *exact);
  EXPECT_EQ((*exact)->size(), kSettingsFileMaxBytes);

  const IoError shape{IoErrorKind::InvalidData, "settings_document_shape"};
  put(target, std::string(kSettingsFileMaxBytes + 1, ' '));
  EXPECT_EQ(read_settings_file(target).error(), shape);

  fs::remove(target);
  fs::create_directory(target);
  EXPECT_EQ(read_settings_file(target).error(), shape);

  fs::remove(target);
  put(dir.path() / "elsewhere.json", "{}");
  fs::create_symlink(dir.path() / "elsewhere.json", target);
  EXPECT_EQ(read_settings_file(target).error(), shape);
}

TEST(SettingsFileRead, ReadBackIsBoundedAndRefusesFoldersAndLinks) {
  TempDir dir;
  put(dir.path() / "f", "abcd");
  EXPECT_EQ(read_back(dir.path() / "f", 4), "abcd");
  EXPECT_EQ(read_back(dir.path() / "f", 3), std::nullopt);
  EXPECT_EQ(read_back(dir.path() / "missing", 4), std::nullopt);
  EXPECT_EQ(read_back(dir.path(), 4), std::nullopt);
  fs::create_symlink(dir.path() / "f", dir.path() / "link");
  EXPECT_EQ(read_back(dir.path() / "link", 4), std::nullopt);
}

TEST(OwnerRecord, IsWrittenCompactlyAndReadBack) {
  TempDir dir;
  const fs::path path = dir.path() / "settings.owner.json";
  ASSERT_TRUE(write_owner_record(path, "windows", 42, false));
  const std::string text = slurp(path);
  EXPECT_TRUE(text.starts_with(
      R"({"schemaVersion":1,"owner":"zuvo-desktop-settings","platform":"windows","generation":42,"pid":)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(,"released":false})")) << text;
  EXPECT_EQ(read_owner_record(path), (OwnerRecordState{42, false}));
  ASSERT_TRUE(write_owner_record(path, "windows", 42, true));
  EXPECT_EQ(read_owner_record(path), (OwnerRecordState{42, true}));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.owner.json"});
}

TEST(OwnerRecord, ForeignOrDamagedRecordsReadAsAbsent) {
  struct Case {
    std::string text;
    std::optional<OwnerRecordState> want;
  };
  const Case cases[] = {
      {R"({"owner":"zuvo-desktop-settings","generation":7})", OwnerRecordState{7, false}},
      {R"({"owner":"zuvo-desktop-settings","generation":7,"released":"yes"})", OwnerRecordState{7, false}},
      {R"({"owner":"zuvo-desktop-settings","generation":18446744073709551615,"released":true})",
       OwnerRecordState{18446744073709551615u, true}},
      {R"({"owner":"someone-else","generation":7})", std::nullopt},
      {R"({"owner":"zuvo-desktop-settings","generation":-1})", std::nullopt},
      {R"({"owner":"zuvo-desktop-settings","generation":"7"})", std::nullopt},
      {R"({"owner":"zuvo-desktop-settings","generation":7.5})", std::nullopt},
      {R"({"owner":"zuvo-desktop-settings"})", std::nullopt},
      {R"({"owner":"zuvo-desktop-settings","generation":7)", std::nullopt},
      {"", std::nullopt},
  };
  TempDir dir;
  const fs::path path = dir.path() / "settings.owner.json";
  EXPECT_EQ(read_owner_record(path), std::nullopt);
  for (const Case& c : cases) {
    put(path, c.text);
    EXPECT_EQ(read_owner_record(path), c.want) << c.text;
  }
}

TEST(PublicationGuard, ReentryOnOneThreadFailsAtOnceAndAnotherThreadWaits) {
  std::mutex lock_a, lock_b;
  int store_a = 0, store_b = 0;
  std::atomic<bool> started{false}, entered{false};
  std::thread other;
  {
    auto guard = enter_publication(&store_a, lock_a);
    ASSERT_TRUE(guard);
    auto again = enter_publication(&store_a, lock_a);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, "reentrant_publication");
    // Another store's publication on the same thread is no re-entry.
    EXPECT_TRUE(enter_publication(&store_b, lock_b));

    other = std::thread([&] {
      started = true;
      auto g = enter_publication(&store_a, lock_a);
      entered = g.has_value();
    });
    while (!started) std::this_thread::yield();
    EXPECT_FALSE(entered);  // the lock is still ours
  }
  other.join();
  EXPECT_TRUE(entered);
  // Leaving the guard clears this thread's note.
  EXPECT_TRUE(enter_publication(&store_a, lock_a));
}

// Big enough that a write takes a while.
constexpr std::size_t kVersionSize = 128 * 1024;
std::string version(int n) { return testing::file_version(n, kVersionSize); }
bool is_some_version(const std::string& bytes) { return testing::is_whole_version(bytes, kVersionSize); }

int publisher_child(const std::string& path) {
  testing::kill_self_within(std::chrono::microseconds(20'000));
  for (int n = 1;; ++n) {
    if (!write_and_publish_settings(path, version(n), std::nullopt, nullptr)) return 3;
  }
}
const base::test_child::Job kPublisher("settings_publisher", publisher_child);

TEST(SettingsPublication, AWriterKilledAtAnyPointLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  ASSERT_TRUE(write_and_publish_settings(target, version(0), std::nullopt, nullptr));
  for (int round = 0; round < 12; ++round) {
    const int status = base::test_child::run("settings_publisher", target.string());
    ASSERT_NE(status, 0) << "the child was meant to be killed";
    auto bytes = read_settings_file(target);
    ASSERT_TRUE(bytes && *bytes) << "round " << round;
    ASSERT_TRUE(is_some_version(**bytes)) << "round " << round << ": " << (*bytes)->substr(0, 16);
  }
}

}  // namespace
}  // namespace zuvo::desktop::settings::store
