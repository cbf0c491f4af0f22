#include "desktop/identity/hosted_session/hosted_item_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/identity/hosted_session/hosted_session.h"
#include "os/protect/protected_store.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::identity {
namespace {

class HostedItemFilesTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::unique_ptr<os::ProtectedStore> protect = os::make_user_protected_store(dir.path() / "keys" / "user.key");
  std::filesystem::path folder = dir.path() / "identity";
  std::unique_ptr<HostedItemStore> items = make_hosted_item_files(SignInStore{folder, "zuvo-hub", protect.get()});
};

TEST_F(HostedItemFilesTest, StatusesOfTheFileOperations) {
  EXPECT_FALSE(items->exists("account-fence"));
  EXPECT_EQ(items->read("account-fence").status, kItemMissing);
  EXPECT_EQ(items->remove("account-fence"), kItemDone);
  ASSERT_EQ(items->write("account-fence", "1"), kItemDone);
  EXPECT_TRUE(std::filesystem::exists(folder / "clerk-zuvo-hub-account-fence.bin"));
  EXPECT_TRUE(items->exists("account-fence"));
  const ItemRead read = items->read("account-fence");
  EXPECT_EQ(read.status, kItemDone);
  EXPECT_EQ(read.bytes, "1");
  EXPECT_EQ(items->remove("account-fence"), kItemDone);
  EXPECT_FALSE(items->exists("account-fence"));
}

TEST_F(HostedItemFilesTest, ItemUnderAnotherNameDoesNotOpen) {
  ASSERT_EQ(items->write("account-refresh.a", "secret"), kItemDone);
  std::filesystem::copy_file(folder / "clerk-zuvo-hub-account-refresh.a.bin", folder / "clerk-zuvo-hub-account-refresh.b.bin");
  EXPECT_TRUE(items->exists("account-refresh.b"));
  EXPECT_EQ(items->read("account-refresh.b").status, kItemFailed);
}

TEST_F(HostedItemFilesTest, FenceSurvivesARestart) {
  std::optional<SavedSignIn> none;
  auto first = HostedSession::create({"Zuvo", "default", false}, *items, none);
  ASSERT_TRUE(first);
  first->step(SignedInTokens{TokenSet{base::SecretString("at"), base::SecretString("rt_1"), std::nullopt,
                                      std::nullopt, 5000.0, std::nullopt},
                             {1000, 10}});
  ASSERT_TRUE(std::filesystem::exists(folder / "clerk-zuvo-hub-account-refresh.default.bin"));
  // A folder in place of the item keeps it from being removed, as a locked file would.
  std::filesystem::remove(folder / "clerk-zuvo-hub-account-refresh.default.bin");
  std::filesystem::create_directories(folder / "clerk-zuvo-hub-account-refresh.default.bin" / "x");
  first->step(ForgetSession{false});
  EXPECT_TRUE(items->exists("account-fence"));

  auto later = make_hosted_item_files(SignInStore{folder, "zuvo-hub", protect.get()});
  auto second = HostedSession::create({"Zuvo", "default", false}, *later, none);
  EXPECT_TRUE(std::holds_alternative<NoSession>(second->step(EnsureToken{{1000, 10}, false}).output));
  EXPECT_TRUE(later->exists("account-fence"));
  std::filesystem::remove_all(folder / "clerk-zuvo-hub-account-refresh.default.bin");
  EXPECT_TRUE(std::holds_alternative<NoSession>(second->step(EnsureToken{{1000, 10}, false}).output));
  EXPECT_FALSE(later->exists("account-fence"));
}

}  // namespace
}  // namespace zuvo::desktop::identity
