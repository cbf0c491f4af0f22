#include "desktop/identity/clerk_flow/sign_in_files.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::identity {
namespace {

namespace fs = std::filesystem;
using Outcome = StoreFileRead::Outcome;

class SignInFilesTest : public ::testing::Test {
 protected:
  SignInStore with_digest(std::string digest) { return {dir.path() / "identity", std::move(digest), protect.get()}; }

  testing::TempDir dir;
  std::unique_ptr<os::ProtectedStore> protect = os::make_user_protected_store(dir.path() / "keys" / "user.key");
  SignInStore store = with_digest("0123456789abcdef01234567");
};

TEST_F(SignInFilesTest, RoundTripInTheNamedFile) {
  EXPECT_EQ(store_file_read(store, "session").outcome, Outcome::absent);
  ASSERT_TRUE(store_file_write(store, "session", R"({"DeviceToken":"tok"})").has_value());
  const fs::path path = dir.path() / "identity" / "clerk-0123456789abcdef01234567-session.bin";
  EXPECT_EQ(store_file_path(store, "session"), path);
  ASSERT_TRUE(fs::exists(path));
  // Sealed: the token is not in the file in clear.
  EXPECT_EQ(base::read_file(path, 4096)->find("tok"), std::string::npos);
  const auto read = store_file_read(store, "session");
  EXPECT_EQ(read.outcome, Outcome::text);
  EXPECT_EQ(read.text, R"({"DeviceToken":"tok"})");
  ASSERT_TRUE(store_file_write(store, "session", "second").has_value());
  EXPECT_EQ(store_file_read(store, "session").text, "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);  // no temporary left

  ASSERT_TRUE(store_file_remove(store, "session").has_value());
  EXPECT_EQ(store_file_read(store, "session").outcome, Outcome::absent);
  EXPECT_TRUE(store_file_remove(store, "session").has_value());
}

TEST_F(SignInFilesTest, TamperedFileFails) {
  ASSERT_TRUE(store_file_write(store, "pending", "text").has_value());
  const fs::path path = store_file_path(store, "pending");
  auto bytes = *base::read_file(path, 4096);
  bytes.back() = static_cast<char>(bytes.back() ^ 1);
  ASSERT_TRUE(base::write_file_atomically(path, bytes).has_value());
  EXPECT_EQ(store_file_read(store, "pending").outcome, Outcome::failed);
  ASSERT_TRUE(base::write_file_atomically(path, "x").has_value());
  EXPECT_EQ(store_file_read(store, "pending").outcome, Outcome::failed);
}

TEST_F(SignInFilesTest, FileUnderAnotherLabelFails) {
  ASSERT_TRUE(store_file_write(store, "session", "text").has_value());
  const auto other_key = with_digest("ffffffffffffffffffffffff");
  fs::copy_file(store_file_path(store, "session"), store_file_path(other_key, "session"));
  fs::copy_file(store_file_path(store, "session"), store_file_path(store, "pending"));
  EXPECT_EQ(store_file_read(other_key, "session").outcome, Outcome::failed);
  EXPECT_EQ(store_file_read(store, "pending").outcome, Outcome::failed);
}

TEST_F(SignInFilesTest, TextThatIsNotUtf8Fails) {
  ASSERT_TRUE(store_file_write(store, "session", "bad \xFF").has_value());
  EXPECT_EQ(store_file_read(store, "session").outcome, Outcome::failed);
}

}  // namespace
}  // namespace zuvo::desktop::identity
