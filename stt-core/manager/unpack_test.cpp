#include "stt-core/manager/unpack.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "stt-core/manager/test_archive.h"
#include "testing/temp_home.h"

namespace zuvo::stt_core::manager {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using test::write_tar;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Unpack : public ::testing::Test {
 protected:
  fs::path target() const { return dir_.path() / "out" / "model"; }
  void SetUp() override { fs::create_directories(target()); }
  testing::TempDir dir_;
};

TEST_F(Unpack, BothCompressionsByNameWithPartEndings) {
  const std::vector<ArchiveEntry> entries = {{"a.bin", "alpha"}, {"sub/b.txt", "beta"}, {"sub/link", "", "b.txt"}};
  struct Case {
    const char* name;
    bool gzip;
  } cases[] = {{"Model.TAR.GZ.part", true}, {"x.tar.bz2.part.part", false}, {"m.tgz", true}, {"m.tbz2", false}};
  for (const auto& c : cases) {
    const auto archive = dir_.path() / c.name;
    write_tar(archive, entries, c.gzip);
    std::ofstream(target() / "a.bin") << "old contents to be replaced";
    ASSERT_TRUE(unpack_archive(archive, target()).has_value()) << c.name;
    EXPECT_EQ(read_all(target() / "a.bin"), "alpha");
    EXPECT_EQ(read_all(target() / "sub" / "b.txt"), "beta");
    EXPECT_EQ(read_all(target() / "sub" / "link"), "beta");
    // The entry's time (2020) is kept, not the time of unpacking.
    EXPECT_LT(fs::last_write_time(target() / "a.bin"), fs::file_time_type::clock::now() - std::chrono::hours(24));
    EXPECT_TRUE(fs::exists(archive)) << "the archive itself stays";
  }
}

TEST_F(Unpack, UnsupportedNameAndMissingFile) {
  const auto upper_part = dir_.path() / "x.tgz.PART";
  write_tar(upper_part, {{"a", "1"}}, true);
  auto refused = unpack_archive(upper_part, target());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "archive error for " + upper_part.string() + ": unsupported archive format");
  auto missing = unpack_archive(dir_.path() / "nothing.zip", target());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().variant, InstallError::Variant::Io);
}

TEST_F(Unpack, CorruptStreamIsAnArchiveError) {
  const auto archive = dir_.path() / "bad.tar.gz";
  std::ofstream(archive, std::ios::binary) << "\x1f\x8b this is not gzip at all";
  auto result = unpack_archive(archive, target());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().variant, InstallError::Variant::Archive);
}

TEST_F(Unpack, EntriesThatLeaveTheFolderAreRefused) {
  const auto outside = dir_.path() / "out" / "escaped";
  const std::vector<std::vector<ArchiveEntry>> cases = {
      {{"../escaped", "x"}},
      {{"ok/../../escaped", "x"}},
      {{outside.string(), "x"}},
      {{"link", "", "../"}, {"link/escaped", "x"}},
      {{"abs", "", outside.parent_path().string()}},
      {{"sub/up", "", "../../escaped"}},
  };
  int n = 0;
  for (const auto& entries : cases) {
    const auto archive = dir_.path() / ("evil" + std::to_string(n++) + ".tar.bz2");
    write_tar(archive, entries, false);
    auto result = unpack_archive(archive, target());
    ASSERT_FALSE(result.has_value()) << entries.front().name;
    EXPECT_EQ(result.error().variant, InstallError::Variant::Archive);
    EXPECT_FALSE(fs::exists(outside)) << entries.front().name;
    EXPECT_FALSE(fs::exists(target().parent_path() / "escaped"));
  }
}

}  // namespace
}  // namespace zuvo::stt_core::manager
