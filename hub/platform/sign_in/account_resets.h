#pragma once
// The resets that other areas run when the signed-in account goes away (sign-out, an ended
// session) or changes (another account signs in after an ended one). Areas register their hooks
// at start-up; sign-in runs them without knowing the areas. Hooks run on the caller's thread,
// outside every lock here, in the order they were added. Thread-safe.

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace zuvo::hub::platform {

// The resets without arguments, in the order sign-in runs them after a session ends.
enum class AccountReset {
  settings_on_sign_out,      // account-bound settings and data policy back to signed-out values
  session_store_update,      // the dictation session store learns the new sign-in state
  forget_account_view,       // the cached account view, sent again as "platform://account"
  forget_account_picture,    // the account picture copy and its files
  approved_session_changed,  // a developer-channel build relaunches when its approved session changed
};

class AccountResets {
 public:
  using Hook = std::function<void()>;
  // The account's local data of one area: `signing_out` is true at sign-out (the history store
  // forgets the account's rows) and false when another account replaced an ended one.
  using AccountCleanup = std::function<void(std::string_view account, bool signing_out)>;
  // The analytics event "signed_out" with its reason ("user", "session_expired").
  using SignedOut = std::function<void(std::string_view reason)>;

  void add(AccountReset reset, Hook hook);
  void add_account_cleanup(AccountCleanup cleanup);
  void add_signed_out(SignedOut hook);

  void run(AccountReset reset) const;
  void run_account_cleanups(std::string_view account, bool signing_out) const;
  void signed_out(std::string_view reason) const;

 private:
  mutable std::mutex mu_;  // guards the three lists
  std::vector<std::pair<AccountReset, Hook>> hooks_;
  std::vector<AccountCleanup> cleanups_;
  std::vector<SignedOut> signed_out_;
};

// The hub's one set of resets, where areas register.
AccountResets& account_resets();

}  // namespace zuvo::hub::platform
