#include "os/ipc/ipc_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(IpcFolderTest, MissingFolderIsCreatedPrivate) {
  zuvo::testing::TempHome home;
  auto folder = ipc_user_folder();
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(*folder, home.runtime() / "zuvo");
  EXPECT_EQ(mode_of(*folder), 0700u);
  EXPECT_TRUE(ipc_user_folder());  // an existing good folder is accepted
}

TEST(IpcFolderTest, UnsafeFoldersAreRefused) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& folder, const fs::path& scratch);
  };
  const Case cases[] = {
      {"group readable", [](const fs::path& f, const fs::path&) { fs::create_directory(f); ::chmod(f.c_str(), 0750); }},
      {"world writable", [](const fs::path& f, const fs::path&) { fs::create_directory(f); ::chmod(f.c_str(), 0777); }},
      {"symlink to a private folder",
       [](const fs::path& f, const fs::path& s) {
         fs::create_directory(s / "real");
         ::chmod((s / "real").c_str(), 0700);
         fs::create_directory_symlink(s / "real", f);
       }},
      {"a file", [](const fs::path& f, const fs::path&) { std::ofstream(f.string()) << "x"; }},
      {"owned by another user",
       [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0700);
         if (::chown(f.c_str(), 65534, 65534) != 0) fs::remove(f);  // not root: becomes "missing"
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zuvo::testing::TempHome home;
    c.make(home.runtime() / "zuvo", home.root());
    if (!fs::exists(fs::symlink_status(home.runtime() / "zuvo"))) continue;
    auto folder = ipc_user_folder();
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, "folder_unsafe");
  }
}

TEST(IpcFolderTest, WithoutRuntimeFolderFallsBackToAPerUserFolderUnderTmp) {
  zuvo::testing::TempHome home;
  ::unsetenv("XDG_RUNTIME_DIR");
  auto folder = ipc_user_folder();
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(*folder, fs::path("/tmp") / ("zuvo-" + std::to_string(::geteuid())));
  EXPECT_EQ(mode_of(*folder), 0700u);
}

TEST(IpcFolderTest, SocketNames) {
  EXPECT_TRUE(ipc_name_valid("zuvo-meetings-mcp-v1-1000"));
  EXPECT_TRUE(ipc_name_valid("com.zuvo.hub_1"));
  for (const char* bad : {"", ".hidden", "a/b", "..", "sp ace", "new\nline"}) {
    EXPECT_FALSE(ipc_name_valid(bad)) << bad;
  }
  EXPECT_EQ(ipc_socket_path("/tmp", std::string(81, 'a')).error().code, "invalid_name");
  EXPECT_EQ(ipc_socket_path("/tmp/" + std::string(100, 'f'), "name").error().code, "path_too_long");
}

}  // namespace
}  // namespace zuvo::os
