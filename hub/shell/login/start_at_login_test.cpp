#include "hub/shell/login/start_at_login.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::hub::shell::login {
namespace {

TEST(LoginEntryName, TrimsAndRefusesTheBareNames) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Zuvo Hub", "Zuvo Hub"}, {"  Zuvo Hub\t", "Zuvo Hub"}, {" RoduRoz ", std::nullopt},
      {"ZUVO", std::nullopt},   {"", std::nullopt},           {"   ", std::nullopt},
      {"zuvo2", "zuvo2"},
  };
  for (const auto& [product, name] : cases) EXPECT_EQ(login_entry_name(product), name) << product;
}

class RetiredCopyMove : public ::testing::Test {
 protected:
  std::string entry() {
    auto text = os::registry_read_text(*hive_, kRunKey, "Zuvo Hub");
    return text && *text ? **text : "<none>";
  }
  void put_entry(const std::string& command) {
    ASSERT_TRUE(os::registry_write_value(*hive_, kRunKey, "Zuvo Hub", os::RegType::sz,
                                         *os::registry_text_data(command)));
  }
  base::Result<bool> move(base::Result<std::filesystem::path> exe = std::filesystem::path("/opt/zuvo/hub")) {
    return move_start_at_login_from_retired_copy(*hive_, "Zuvo Hub", exe);
  }

  testing::TempDir dir_;
  std::unique_ptr<os::Registry> hive_ = os::make_file_registry(dir_.path() / "registry.json");
};

TEST_F(RetiredCopyMove, AnEntryIntoTheRetiredFolderNowStartsThisCopy) {
  const std::string approval(12, '\3');
  ASSERT_TRUE(os::registry_write_value(*hive_, kApprovalKey, "Zuvo Hub", os::RegType::binary, approval));
  for (const char* old : {R"("C:\Users\me\AppData\Local\Zuvo-Voice\zuvo.exe" --minimized)",
                          "/home/me/.local/ZUVO-VOICE/zuvo --minimized"}) {
    put_entry(old);
    auto moved = move();
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_TRUE(*moved) << old;
    EXPECT_EQ(entry(), "\"/opt/zuvo/hub\" --minimized");
  }
  // The user's choice in the approval record is not touched.
  EXPECT_EQ(**os::registry_read_bytes(*hive_, kApprovalKey, "Zuvo Hub", os::TypeRestriction::any()), approval);
}

TEST_F(RetiredCopyMove, OtherEntriesAndNoEntryAreLeftAlone) {
  EXPECT_FALSE(*move());
  EXPECT_EQ(entry(), "<none>");
  for (const char* other : {R"("C:\Program Files\Zuvo\hub.exe" --minimized)", R"(C:\zuvo-voice2\hub.exe)",
                            "zuvo-voic", ""}) {
    put_entry(other);
    EXPECT_FALSE(*move()) << other;
    EXPECT_EQ(entry(), other);
  }
}

TEST_F(RetiredCopyMove, FailuresAreTheCommandErrors) {
  auto unnamed = move_start_at_login_from_retired_copy(*hive_, " roduroz ", std::filesystem::path("/x"));
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().code, "unsupported");
  EXPECT_EQ(unnamed.error().message, "this build has no login entry name");

  put_entry(R"(C:\zuvo-voice\hub.exe)");
  auto no_exe = move(base::fail("not_found", "no executable path"));
  ASSERT_FALSE(no_exe);
  EXPECT_EQ(no_exe.error().code, "startup");
  EXPECT_EQ(no_exe.error().message, "the login entry could not be written");

  // A value of another type under the entry's name cannot be read as the entry.
  ASSERT_TRUE(os::registry_write_value(*hive_, kRunKey, "Zuvo Hub", os::RegType::binary, "abc"));
  auto unreadable = move();
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "the login entry could not be read");
}

TEST(LoginMoveSlot, KeepsTheFirstResult) {
  EXPECT_FALSE(login_move_result());
  set_login_move_result(true);
  set_login_move_result(base::fail("startup", "the login entry could not be read"));
  ASSERT_TRUE(login_move_result());
  EXPECT_EQ(*login_move_result(), base::Result<bool>(true));
}

}  // namespace
}  // namespace zuvo::hub::shell::login
