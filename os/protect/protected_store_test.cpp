#include "os/protect/protected_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLabel = "hub identity label 1";

class ProtectedStoreTest : public ::testing::Test {
 protected:
  fs::path key_file() const { return dir_.path() / "data" / "app" / "keys" / "user.key"; }
  std::unique_ptr<ProtectedStore> store() const { return make_user_protected_store(key_file()); }
  testing::TempDir dir_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ProtectedStoreTest, RoundTripsAndCreatesAPrivateKey) {
  auto first = store();
  std::string zeros(3, '\0');
  const std::string big(1 << 20, 'x');
  for (const std::string& plain : {std::string(), std::string("token"), zeros, big}) {
    auto sealed = first->protect(plain, kLabel);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_FALSE(sealed->empty());
    EXPECT_EQ(sealed->find("token"), std::string::npos);
    // A fresh store over the same key file is what the next start of the program sees.
    auto opened = store()->unprotect(*sealed, kLabel);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(*opened, plain);
  }
  struct stat st {};
  ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(key_file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Nothing is left of the temporary name the key was written under.
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ProtectedStoreTest, SealingTwiceGivesDifferentBytes) {
  auto s = store();
  EXPECT_NE(s->protect("same", kLabel).value(), s->protect("same", kLabel).value());
}

TEST_F(ProtectedStoreTest, LabelsAreComparedAsBytes) {
  auto s = store();
  auto sealed = s->protect("secret", kLabel).value();
  const std::string with_zero = std::string(kLabel) + '\0';
  for (std::string_view other : {std::string_view("dictation history label 0"), std::string_view(),
                                 std::string_view(with_zero), std::string_view("HUB IDENTITY LABEL 1")}) {
    auto opened = s->unprotect(sealed, other);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, "authentication_failed");
  }
}

TEST_F(ProtectedStoreTest, EveryChangedByteIsRefused) {
  auto s = store();
  const std::string sealed = s->protect("a secret of some length", kLabel).value();
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    auto opened = s->unprotect(changed, kLabel);
    ASSERT_FALSE(opened) << "byte " << i;
    EXPECT_EQ(opened.error().code, i == 0 ? "unsupported_version" : "authentication_failed") << "byte " << i;
  }
}

TEST_F(ProtectedStoreTest, TruncatedAndExtendedValuesAreRefused) {
  auto s = store();
  const std::string sealed = s->protect("abc", kLabel).value();
  for (std::size_t size = 0; size < sealed.size(); ++size) {
    auto opened = s->unprotect(sealed.substr(0, size), kLabel);
    ASSERT_FALSE(opened) << size;
    EXPECT_EQ(opened.error().code, size < 1 + 24 + 16 ? "truncated" : "authentication_failed") << size;
  }
  EXPECT_FALSE(s->unprotect(sealed + "x", kLabel));
}

TEST_F(ProtectedStoreTest, OpeningWithoutAKeyCreatesNone) {
  auto opened = store()->unprotect(std::string(64, '\x01'), kLabel);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, "key_missing");
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(ProtectedStoreTest, ValueOfAnotherKeyDoesNotOpen) {
  auto sealed = store()->protect("secret", kLabel).value();
  auto other = make_user_protected_store(dir_.path() / "other" / "keys" / "user.key");
  ASSERT_TRUE(other->protect("x", kLabel));  // the other user has a key of their own
  EXPECT_EQ(other->unprotect(sealed, kLabel).error().code, "authentication_failed");
}

TEST_F(ProtectedStoreTest, UnsafeKeyFilesAreRefused) {
  ASSERT_TRUE(store()->protect("x", kLabel));  // makes a good key to copy from
  const std::string good = read_file(key_file());
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"symbolic link", [&](const fs::path& p) { fs::create_symlink(key_file(), p); }},
      {"short", [&](const fs::path& p) { std::ofstream(p) << good.substr(0, 31); fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write); }},
      {"long", [&](const fs::path& p) { std::ofstream(p) << good << 'x'; fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write); }},
      {"group readable", [&](const fs::path& p) { std::ofstream(p) << good; ::chmod(p.c_str(), 0640); }},
      {"world readable", [&](const fs::path& p) { std::ofstream(p) << good; ::chmod(p.c_str(), 0604); }},
      {"folder", [&](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 0700); }},
  };
  for (const auto& c : cases) {
    const fs::path path = key_file().parent_path() / (std::string("bad-") + c.name);
    c.make(path);
    auto sealed = make_user_protected_store(path)->protect("x", kLabel);
    ASSERT_FALSE(sealed) << c.name;
    EXPECT_EQ(sealed.error().code, "key_unsafe") << c.name;
  }
}

TEST_F(ProtectedStoreTest, KeyFolderThatIsALinkIsRefused) {
  fs::create_directories(dir_.path() / "elsewhere");
  fs::create_directories(key_file().parent_path().parent_path());
  fs::create_directory_symlink(dir_.path() / "elsewhere", key_file().parent_path());
  auto sealed = store()->protect("x", kLabel);
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error().code, "key_unsafe");
  EXPECT_TRUE(fs::is_empty(dir_.path() / "elsewhere"));
}

TEST_F(ProtectedStoreTest, ThreadsRacingToCreateTheKeyAgreeOnOne) {
  constexpr int kThreads = 16;
  std::vector<std::string> sealed(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto own = store();  // each thread as a separate program would be: its own store
      start.arrive_and_wait();
      sealed[i] = own->protect("value " + std::to_string(i), kLabel).value_or("");
    });
  }
  for (auto& t : threads) t.join();
  auto reader = store();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(reader->unprotect(sealed[i], kLabel).value_or("?"), "value " + std::to_string(i));
}

TEST_F(ProtectedStoreTest, ProcessesStartingTogetherAgreeOnOneKey) {
  constexpr int kChildren = 8;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(3);
      auto sealed = store()->protect("child " + std::to_string(i), kLabel);
      if (!sealed) ::_exit(2);
      std::ofstream(dir_.path() / ("sealed-" + std::to_string(i)), std::ios::binary) << *sealed;
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  const std::string release(kChildren, 'g');
  ASSERT_EQ(::write(go[1], release.data(), release.size()), kChildren);  // all start at once
  ::close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto reader = store();
  for (int i = 0; i < kChildren; ++i) {
    const std::string sealed = read_file(dir_.path() / ("sealed-" + std::to_string(i)));
    EXPECT_EQ(reader->unprotect(sealed, kLabel).value_or("?"), "child " + std::to_string(i));
  }
}

TEST(UserKeyFile, LivesUnderTheLocalDataFolder) {
  testing::TempHome home;
  auto folders = known_folders_from_environment().value();
  EXPECT_EQ(user_key_file(folders, "zuvo").value(), home.data() / "zuvo" / "keys" / "protected-store.key");
  EXPECT_EQ(user_key_file(folders, "..").error().code, "bad_name");
}

}  // namespace
}  // namespace zuvo::os
