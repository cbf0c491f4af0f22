#include "os/files/file_io.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FileIo, EntryKindsAreSeenWithoutFollowingLinks) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "file", dir.path() / "link");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  EXPECT_EQ(entry_kind(dir.path() / "file"), EntryKind::regular);
  EXPECT_EQ(entry_kind(dir.path() / "folder"), EntryKind::directory);
  EXPECT_EQ(entry_kind(dir.path() / "link"), EntryKind::symbolic_link);
  EXPECT_EQ(entry_kind(dir.path() / "dangling"), EntryKind::symbolic_link);
  EXPECT_EQ(entry_kind(dir.path() / "missing"), EntryKind::missing);

  auto through_link = open_for_reading(dir.path() / "link");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error(), std::errc::too_many_symbolic_link_levels);
  auto folder = open_for_reading(dir.path() / "folder");
  ASSERT_TRUE(folder);
  EXPECT_EQ(facts_of(*folder)->kind, EntryKind::directory);
}

TEST(FileIo, WritesCutsAndReadsBack) {
  TempDir dir;
  const fs::path path = dir.path() / "log";
  auto file = open_for_writing(path, WriteOpen::create_new);
  ASSERT_TRUE(file);
  EXPECT_EQ(open_for_writing(path, WriteOpen::create_new).error(), std::errc::file_exists);
  ASSERT_FALSE(write_fully(*file, "committed|torn tail"));
  ASSERT_FALSE(set_length_and_seek(*file, 10));
  ASSERT_FALSE(write_fully(*file, "|next"));
  ASSERT_FALSE(sync_file(*file));
  ASSERT_FALSE(close_checked(*file));
  EXPECT_EQ(slurp(path), "committed||next");

  auto reader = open_for_reading(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(facts_of(*reader)->size, 15);
  char buffer[4];
  std::string read;
  for (;;) {
    auto n = read_some(*reader, buffer);
    ASSERT_TRUE(n);
    if (*n == 0) break;
    read.append(buffer, *n);
  }
  EXPECT_EQ(read, "committed||next");
}

TEST(FileIo, TruncatingOpenRefusesALinkAndRenameReplaces) {
  TempDir dir;
  std::ofstream(dir.path() / "target") << "keep";
  fs::create_symlink(dir.path() / "target", dir.path() / "tmp");
  EXPECT_FALSE(open_for_writing(dir.path() / "tmp", WriteOpen::create_or_truncate));
  EXPECT_EQ(slurp(dir.path() / "target"), "keep");

  std::ofstream(dir.path() / "new") << "new";
  ASSERT_FALSE(rename_replacing(dir.path() / "new", dir.path() / "target"));
  EXPECT_EQ(slurp(dir.path() / "target"), "new");
  EXPECT_FALSE(remove_file(dir.path() / "target"));
  EXPECT_FALSE(remove_file(dir.path() / "target"));  // already gone
  EXPECT_TRUE(rename_replacing(dir.path() / "absent", dir.path() / "x"));
}

}  // namespace
}  // namespace zuvo::os
