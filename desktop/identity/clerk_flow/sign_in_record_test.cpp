#include "desktop/identity/clerk_flow/sign_in_record.h"

#include <gtest/gtest.h>

#include "desktop/identity/clerk_flow/attempt_secrets.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::identity {
namespace {

namespace fs = std::filesystem;
using Outcome = StoreFileRead::Outcome;

constexpr std::int64_t kNow = 1'700'000'000;

Credential credential_of(std::string session, std::optional<std::string> account = std::nullopt) {
  Credential c;
  c.device_token = "tok-" + session;
  c.client_id = "client_1";
  c.session_id = std::move(session);
  c.provider_subject = "user_1";
  c.account_id = std::move(account);
  return c;
}

class SignInRecordTest : public ::testing::Test {
 protected:
  SignInError refusal(SignInRefusal why) { return SignInError::refused(why); }
  bool exists(std::string_view name) { return fs::exists(store_file_path(store, name)); }
  std::string callback_for(const Pending& pending, std::string_view session = "sess_new") {
    return "zuvo-dev://auth-callback?state=" + pending.state + "&rotating_token_nonce=nonce_1&created_session_id=" +
           std::string(session);
  }

  // An attempt brought to "browser"; answers its ids and Pending.
  std::tuple<std::uint64_t, std::uint64_t, Pending> to_browser(SignInRecord& record) {
    auto begun = record.begin_sign_in(false, kNow);
    EXPECT_TRUE(begun.has_value());
    auto pending = new_pending("tok", "client_1", kNow);
    EXPECT_TRUE(record.store_pending(begun->attempt_id, begun->generation, pending).has_value());
    return {begun->attempt_id, begun->generation, pending};
  }

  testing::TempDir dir;
  std::unique_ptr<os::ProtectedStore> protect = os::make_user_protected_store(dir.path() / "keys" / "user.key");
  SignInStore store{dir.path() / "identity", "0123456789abcdef01234567", protect.get()};
  SignInRecord record{store};
};

TEST_F(SignInRecordTest, FreshSignInThroughEveryPhase) {
  auto [id, generation, pending] = to_browser(record);
  EXPECT_EQ(record.phase(), SignInPhase::browser);
  const auto stored = store_file_read(store, "pending");
  ASSERT_EQ(stored.outcome, Outcome::text);
  EXPECT_EQ(hub::platform::read_pending(stored.text).value(), pending);

  auto accepted = record.accept_callback(callback_for(pending), kSignInRedirectUrl, kNow + 10);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->nonce.view(), "nonce_1");
  EXPECT_EQ(accepted->created_session_id, "sess_new");
  EXPECT_EQ(accepted->pending, pending);
  EXPECT_EQ(record.phase(), SignInPhase::exchanging);
  EXPECT_FALSE(exists("pending"));

  ASSERT_TRUE(record.keep_attempt_credential(id, generation, credential_of("sess_new", "acct_1")));
  EXPECT_EQ(record.phase(), SignInPhase::verifying);
  const auto committed = record.commit_sign_in(id, generation);
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(record.phase(), SignInPhase::committing);
  EXPECT_EQ(record.cancel_sign_in(), SignInRecord::CancelResult::too_late);
  record.end_attempt(id);
  EXPECT_FALSE(record.has_attempt());

  // A restart reads the saved sign-in back.
  SignInRecord restarted(store, std::nullopt, /*unread=*/true);
  ASSERT_TRUE(restarted.load_saved_credential().has_value());
  ASSERT_TRUE(restarted.saved().has_value());
  EXPECT_EQ(*restarted.saved(), *committed);
}

TEST_F(SignInRecordTest, LateStepsOfOldAttemptsAreSuperseded) {
  auto begun = record.begin_sign_in(false, kNow);
  ASSERT_TRUE(begun.has_value());
  EXPECT_EQ(record.cancel_sign_in(), SignInRecord::CancelResult::cancelled);
  EXPECT_EQ(record.cancel_sign_in(), SignInRecord::CancelResult::nothing_to_cancel);
  const auto pending = new_pending("tok", "client_1", kNow);
  EXPECT_EQ(record.store_pending(begun->attempt_id, begun->generation, pending),
            std::unexpected(refusal(SignInRefusal::superseded)));
  EXPECT_FALSE(exists("pending"));

  auto first = record.begin_sign_in(false, kNow);
  auto second = record.begin_sign_in(false, kNow);
  EXPECT_EQ(record.store_pending(first->attempt_id, first->generation, pending),
            std::unexpected(refusal(SignInRefusal::superseded)));
  EXPECT_FALSE(exists("pending"));
  EXPECT_FALSE(record.keep_attempt_credential(first->attempt_id, first->generation, credential_of("s")));
  EXPECT_TRUE(record.store_pending(second->attempt_id, second->generation, pending).has_value());
}

TEST_F(SignInRecordTest, CallbackWindowAndRepeats) {
  auto [id, generation, pending] = to_browser(record);
  EXPECT_EQ(record.deadline(), kNow + 900);
  EXPECT_EQ(record.accept_callback(callback_for(pending), kSignInRedirectUrl, kNow + 901).error(),
            refusal(SignInRefusal::no_match));
  EXPECT_EQ(record.accept_callback("zuvo-dev://auth-callback?state=other&rotating_token_nonce=n&created_session_id=s",
                                   kSignInRedirectUrl, kNow)
                .error(),
            refusal(SignInRefusal::no_match));
  ASSERT_TRUE(record.accept_callback(callback_for(pending), kSignInRedirectUrl, kNow + 900).has_value());
  EXPECT_EQ(record.accept_callback(callback_for(pending), kSignInRedirectUrl, kNow + 900).error(),
            refusal(SignInRefusal::no_match));
  // Past "browser", a new sign-in cannot start; it can be cancelled still.
  EXPECT_EQ(record.begin_sign_in(false, kNow).error(), refusal(SignInRefusal::finishing));
  EXPECT_EQ(record.cancel_sign_in(), SignInRecord::CancelResult::cancelled);
  EXPECT_EQ(record.commit_sign_in(id, generation).error(), refusal(SignInRefusal::superseded));
}

TEST_F(SignInRecordTest, NewSignInDropsABrowserAttemptAndItsFile) {
  auto [id, generation, pending] = to_browser(record);
  ASSERT_TRUE(exists("pending"));
  auto again = record.begin_sign_in(false, kNow);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->attempt_id, id);
  EXPECT_FALSE(exists("pending"));
  EXPECT_EQ(record.begin_sign_in(true, kNow).error(), refusal(SignInRefusal::signed_in));
}

TEST_F(SignInRecordTest, BeginTakesTheSavedSignInAway) {
  SignInRecord with_saved(store, credential_of("sess_old", "acct_1"));
  ASSERT_TRUE(with_saved.replace_saved_credential(0, credential_of("sess_old", "acct_1")).has_value());
  ASSERT_TRUE(exists("session"));
  auto begun = with_saved.begin_sign_in(false, kNow);
  ASSERT_TRUE(begun.has_value());
  ASSERT_TRUE(begun->taken.has_value());
  EXPECT_EQ(begun->taken->session_id, "sess_old");
  EXPECT_EQ(begun->generation, 1u);
  EXPECT_FALSE(with_saved.saved().has_value());
  EXPECT_FALSE(exists("session"));
}

TEST_F(SignInRecordTest, RecentSignInOfAnotherAccountIsRefusedAtCommit) {
  SignInRecord with_saved(store, credential_of("sess_old", "acct_1"));
  EXPECT_EQ(with_saved.begin_sign_in_again("acct_2", kNow).error(), refusal(SignInRefusal::superseded));
  auto begun = with_saved.begin_sign_in_again("acct_1", kNow);
  ASSERT_TRUE(begun.has_value());
  ASSERT_TRUE(with_saved.keep_attempt_credential(begun->attempt_id, begun->generation, credential_of("sess_new", "acct_2")));
  EXPECT_EQ(with_saved.commit_sign_in(begun->attempt_id, begun->generation).error(),
            refusal(SignInRefusal::other_account));
  EXPECT_EQ(with_saved.saved()->session_id, "sess_old");
}

TEST_F(SignInRecordTest, RestoreUndoesACommit) {
  // A recent sign-in: the previous credential comes back.
  SignInRecord recent(store, credential_of("sess_old", "acct_1"));
  auto begun = recent.begin_sign_in_again("acct_1", kNow);
  const auto fresh = credential_of("sess_new", "acct_1");
  ASSERT_TRUE(recent.keep_attempt_credential(begun->attempt_id, begun->generation, fresh));
  ASSERT_TRUE(recent.commit_sign_in(begun->attempt_id, begun->generation).has_value());
  EXPECT_EQ(recent.generation(), begun->generation + 1);
  recent.restore_previous_credential(begun->attempt_id, begun->generation, fresh);
  EXPECT_EQ(recent.saved()->session_id, "sess_old");
  EXPECT_EQ(hub::platform::read_credential(store_file_read(store, "session").text)->session_id, "sess_old");

  // A fresh sign-in: nothing is left saved.
  SignInRecord plain(store);
  auto started = plain.begin_sign_in(false, kNow);
  ASSERT_TRUE(plain.keep_attempt_credential(started->attempt_id, started->generation, fresh));
  ASSERT_TRUE(plain.commit_sign_in(started->attempt_id, started->generation).has_value());
  // A different credential does not undo it.
  plain.restore_previous_credential(started->attempt_id, started->generation, credential_of("other"));
  EXPECT_TRUE(plain.saved().has_value());
  plain.restore_previous_credential(started->attempt_id, started->generation, fresh);
  EXPECT_FALSE(plain.saved().has_value());
  EXPECT_FALSE(exists("session"));
}

TEST_F(SignInRecordTest, ReplaceAfterSignOutIsSuperseded) {
  SignInRecord with_saved(store, credential_of("sess_old", "acct_1"));
  const auto generation = with_saved.generation();
  const auto cleared = with_saved.clear_sign_in();
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(cleared->session_id, "sess_old");
  EXPECT_EQ(with_saved.replace_saved_credential(generation, credential_of("sess_rotated", "acct_1")).error(),
            refusal(SignInRefusal::superseded));
  EXPECT_FALSE(with_saved.saved().has_value());
  EXPECT_FALSE(exists("session"));
}

TEST_F(SignInRecordTest, UndeletablePendingIsDisownedUntilItCanGo) {
  auto [id, generation, pending] = to_browser(record);
  // A non-empty folder in the pending file's place cannot be removed.
  const fs::path path = store_file_path(store, "pending");
  fs::remove(path);
  fs::create_directories(path / "stuck");
  EXPECT_EQ(record.cancel_sign_in(), SignInRecord::CancelResult::cancelled);
  const auto marker = store_file_read(store, "cancelled");
  ASSERT_EQ(marker.outcome, Outcome::text);
  EXPECT_EQ(marker.text, state_digest(pending.state));
  EXPECT_EQ(marker.text.size(), 64u);
  EXPECT_EQ(marker.text.find_first_not_of("0123456789ABCDEF"), std::string::npos);

  fs::remove_all(path);
  EXPECT_TRUE(record.retire_pending(pending.state));
  EXPECT_FALSE(exists("cancelled"));
}

TEST_F(SignInRecordTest, FailedWritesChangeNothing) {
  fs::create_directories(store_file_path(store, "session") / "in-the-way");
  auto begun = record.begin_sign_in(false, kNow);
  ASSERT_TRUE(record.keep_attempt_credential(begun->attempt_id, begun->generation, credential_of("sess_new")));
  EXPECT_EQ(record.commit_sign_in(begun->attempt_id, begun->generation).error(), refusal(SignInRefusal::storage));
  EXPECT_FALSE(record.saved().has_value());
  EXPECT_EQ(record.phase(), SignInPhase::verifying);
  EXPECT_EQ(record.replace_saved_credential(record.generation(), credential_of("x")).error(),
            refusal(SignInRefusal::storage));
}

TEST_F(SignInRecordTest, LoadingTheSavedSignIn) {
  // A damaged file keeps it unread for a later try.
  ASSERT_TRUE(store_file_write(store, "session", hub::platform::write_credential(credential_of("s1"))).has_value());
  {
    SignInStore other_key{store.folder, "ffffffffffffffffffffffff", protect.get()};
    fs::copy_file(store_file_path(store, "session"), store_file_path(other_key, "session"));
    SignInRecord damaged(other_key, std::nullopt, true);
    EXPECT_EQ(damaged.load_saved_credential().error(), refusal(SignInRefusal::storage));
    EXPECT_TRUE(damaged.unread());
  }
  // Content that is not a credential counts as none.
  ASSERT_TRUE(store_file_write(store, "session", R"({"DeviceToken":"only"})").has_value());
  SignInRecord junk(store, std::nullopt, true);
  ASSERT_TRUE(junk.load_saved_credential().has_value());
  EXPECT_FALSE(junk.saved().has_value());
  EXPECT_FALSE(junk.unread());
  // While unread, a sign-in must wait for a sign-out and no callback is taken.
  SignInRecord unread(store, std::nullopt, true);
  EXPECT_TRUE(unread.unread());
}

}  // namespace
}  // namespace zuvo::desktop::identity
