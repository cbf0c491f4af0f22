#include "core/take_runtime/staged_folder.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::core::take_runtime {
namespace {

namespace fs = std::filesystem;

class StagedFolder : public ::testing::Test {
 protected:
  StagedFolder() {
    fs::create_directories(staged / "inner");
    std::ofstream(staged / "inner" / "journal.bin") << "x";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "keep.txt") << "keep";
  }
  testing::TempDir dir;
  fs::path staged = dir.path() / "staged";
  fs::path elsewhere = dir.path() / "elsewhere";
};

TEST_F(StagedFolder, RemovesOnlyWhenAsked) {
  EXPECT_EQ(remove_staged_folder({staged, false}), RemoveOutcome::not_requested);
  EXPECT_TRUE(fs::exists(staged / "inner" / "journal.bin"));
  EXPECT_EQ(remove_staged_folder({staged, true}), RemoveOutcome::removed);
  EXPECT_FALSE(fs::exists(staged));
}

TEST_F(StagedFolder, MissingPathIsKept) {
  EXPECT_EQ(remove_staged_folder({dir.path() / "never", true}), RemoveOutcome::kept);
}

TEST_F(StagedFolder, LinkIsNeitherFollowedNorRemoved) {
  const fs::path link = dir.path() / "link";
  fs::create_directory_symlink(elsewhere, link);
  EXPECT_EQ(remove_staged_folder({link, true}), RemoveOutcome::kept);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

}  // namespace
}  // namespace zuvo::core::take_runtime
