#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "os/files/file_identity.h"
#include "os/files/known_folders.h"
#include "os/files/safe_paths.h"
#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(FileIdentity, SameFileThroughPathDescriptorAndHardLink) {
  TempDir dir;
  write_file(dir.path() / "a", "x");
  write_file(dir.path() / "b", "x");
  fs::create_hard_link(dir.path() / "a", dir.path() / "a2");

  File open_a(::open((dir.path() / "a").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(open_a.is_open());
  auto by_path = identity_of_entry(dir.path() / "a");
  auto by_file = identity_of(open_a);
  ASSERT_TRUE(by_path && by_file);
  EXPECT_EQ(*by_path, *by_file);
  EXPECT_EQ(*identity_of_entry(dir.path() / "a2"), *by_path);
  EXPECT_NE(*identity_of_entry(dir.path() / "b"), *by_path);
  EXPECT_EQ(link_count_of(open_a).value(), 2u);
}

TEST(FileIdentity, LinkHasItsOwnIdentityAndMissingPathFails) {
  TempDir dir;
  write_file(dir.path() / "target", "x");
  fs::create_symlink(dir.path() / "target", dir.path() / "link");
  EXPECT_NE(*identity_of_entry(dir.path() / "link"), *identity_of_entry(dir.path() / "target"));
  EXPECT_EQ(identity_of_entry(dir.path() / "none").error().code, "not_found");
  EXPECT_EQ(identity_of(File()).error().code, "not_open");
}

TEST(SafePaths, IsSymbolicLinkLooksAtTheNameOnly) {
  TempDir dir;
  write_file(dir.path() / "file", "x");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "file", dir.path() / "link");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  fs::create_directory_symlink(dir.path() / "folder", dir.path() / "folder_link");
  const std::map<std::string, bool> cases = {
      {"file", false}, {"folder", false}, {"missing", false},
      {"link", true},  {"dangling", true}, {"folder_link", true},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(is_symbolic_link(dir.path() / name), want) << name;
}

class OpenBelow : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "a" / "b");
    write_file(root() / "a" / "b" / "file", "content");
    write_file(dir_.path() / "outside", "secret");
    fs::create_symlink(dir_.path() / "outside", root() / "a" / "b" / "file_link");
    fs::create_directory_symlink(root() / "a", root() / "a_link");
    fs::create_directory_symlink(dir_.path(), root() / "a" / "up");
  }
  fs::path root() const { return dir_.path() / "root"; }
  TempDir dir_;
};

TEST_F(OpenBelow, OpensPlainPathsAndRefusesLinksAnywhereBelowTheRoot) {
  auto file = open_below(root(), "a/b/file");
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(read_all(*file).value(), "content");
  EXPECT_TRUE(open_below(root(), "a/b"));

  const std::map<std::string, std::string> refused = {
      {"a/b/file_link", "symbolic_link"},  // the final name
      {"a_link/b/file", "symbolic_link"},  // the first folder
      {"a/up/outside", "symbolic_link"},   // a folder in the middle
      {"a/../a/b/file", "bad_path"},       {"./a/b/file", "bad_path"},
      {"/etc/passwd", "bad_path"},         {"", "bad_path"},
      {"a/b/missing", "not_found"},        {"a/missing/file", "not_found"},
  };
  for (const auto& [relative, code] : refused) {
    auto result = open_below(root(), relative);
    ASSERT_FALSE(result) << relative;
    EXPECT_EQ(result.error().code, code) << relative;
  }
}

TEST_F(OpenBelow, FifoDoesNotStallTheOpen) {
  ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(open_below(root(), "pipe"));
}

TEST(SafePaths, CreateExclusiveSetsTheModeAndNeverReplacesOrFollows) {
  TempDir dir;
  const mode_t old_mask = ::umask(022);
  auto created = create_exclusive(dir.path() / "new", 0660);
  ::umask(old_mask);
  ASSERT_TRUE(created);
  ASSERT_TRUE(write_all(*created, "abc"));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_size, 3);

  EXPECT_EQ(create_exclusive(dir.path() / "new", 0600).error().code, "already_exists");
  fs::create_symlink(dir.path() / "target", dir.path() / "dangling");
  EXPECT_EQ(create_exclusive(dir.path() / "dangling", 0600).error().code, "already_exists");
  EXPECT_FALSE(fs::exists(dir.path() / "target"));
}

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(KnownFolders, FollowTheXdgRules) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string roaming, local, temp, runtime;
  };
  const Case cases[] = {
      {{{"HOME", "/h"}}, "/h/.config", "/h/.local/share", "/tmp", ""},
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"TMPDIR", "/t"}, {"XDG_RUNTIME_DIR", "/r"}},
       "/c", "/d", "/t", "/r"},
      // Relative and empty values are ignored.
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_DATA_HOME", ""}, {"TMPDIR", "t"}, {"XDG_RUNTIME_DIR", "r"}},
       "/h/.config", "/h/.local/share", "/tmp", ""},
  };
  for (const auto& c : cases) {
    auto folders = resolve_known_folders(env_of(c.env));
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->roaming_app_data, c.roaming);
    EXPECT_EQ(folders->local_app_data, c.local);
    EXPECT_EQ(folders->temp, c.temp);
    EXPECT_EQ(folders->runtime.value_or(""), c.runtime);
  }
}

TEST(KnownFolders, FromTheProcessEnvironmentUnderTempHome) {
  testing::TempHome home;
  auto folders = known_folders_from_environment();
  ASSERT_TRUE(folders);
  EXPECT_EQ(folders->roaming_app_data, home.config());
  EXPECT_EQ(folders->local_app_data, home.data());
  EXPECT_EQ(folders->runtime, home.runtime());
  EXPECT_EQ(app_data_folder(folders->roaming_app_data, "com.zuvo.hub").value(), home.config() / "com.zuvo.hub");
}

TEST(KnownFolders, AppIdentifierMustBeOnePlainName) {
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "/abs", std::string("a\0b", 3)}) {
    EXPECT_EQ(app_data_folder("/c", bad).error().code, "bad_name") << bad;
  }
}

}  // namespace
}  // namespace zuvo::os
