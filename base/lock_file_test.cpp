#include "base/lock_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/test_child.h"
#include "testing/temp_home.h"

namespace zuvo::base {
namespace {

namespace fs = std::filesystem;
using zuvo::testing::TempDir;

// Child: tries the lock once and writes what happened beside it.
int try_lock_child(const std::string& path) {
  auto lock = LockFile::try_lock(path);
  const std::string result = lock ? "acquired" : lock.error().code;
  return write_file_atomically(path + ".result", result) ? 0 : 1;
}
const test_child::Job kTryLock("try_lock", try_lock_child);

std::string child_try_lock(const fs::path& path) {
  test_child::run("try_lock", path.string());
  return read_file(path.string() + ".result", 100).value_or("<no result>");
}

TEST(LockFile, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  const fs::path path = lock_path_beside(dir.path() / "store.json");
  EXPECT_EQ(path.filename(), "store.json.lock");
  {
    auto first = LockFile::try_lock(path);
    ASSERT_TRUE(first) << first.error().message;
    auto second = LockFile::try_lock(path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, "lock_busy");
    auto waited = LockFile::lock(path, std::chrono::milliseconds(30));
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().code, "lock_timeout");

    LockFile moved = std::move(*first);  // moving keeps the lock held
    EXPECT_EQ(LockFile::try_lock(path).error().code, "lock_busy");
  }
  EXPECT_TRUE(LockFile::try_lock(path));
  EXPECT_TRUE(fs::exists(path));  // never deleted
}

TEST(LockFile, ExcludesAnotherProcessAndIsFreedForIt) {
  TempDir dir;
  const fs::path path = dir.path() / "writer.lock";
  {
    auto held = LockFile::try_lock(path);
    ASSERT_TRUE(held);
    EXPECT_EQ(child_try_lock(path), "lock_busy");
  }
  EXPECT_EQ(child_try_lock(path), "acquired");
}

TEST(LockFile, WaitingHoldersTakeTurns) {
  TempDir dir;
  const fs::path path = dir.path() / "turns.lock";
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> turns{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) {
          auto lock = (t % 2 == 0) ? LockFile::lock(path) : LockFile::lock(path, std::chrono::seconds(60));
          ASSERT_TRUE(lock) << lock.error().message;
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          std::this_thread::yield();
          inside.fetch_sub(1);
          turns.fetch_add(1);
        }
      });
    }
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(turns.load(), 120);
}

TEST(LockFile, MissingFolderIsNotFound) {
  TempDir dir;
  auto lock = LockFile::try_lock(dir.path() / "no" / "x.lock");
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().code, "not_found");
}

}  // namespace
}  // namespace zuvo::base
