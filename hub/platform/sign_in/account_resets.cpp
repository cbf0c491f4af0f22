#include "hub/platform/sign_in/account_resets.h"

namespace zuvo::hub::platform {

void AccountResets::add(AccountReset reset, Hook hook) {
  std::lock_guard lock(mu_);
  hooks_.emplace_back(reset, std::move(hook));
}

void AccountResets::add_account_cleanup(AccountCleanup cleanup) {
  std::lock_guard lock(mu_);
  cleanups_.push_back(std::move(cleanup));
}

void AccountResets::add_signed_out(SignedOut hook) {
  std::lock_guard lock(mu_);
  signed_out_.push_back(std::move(hook));
}

// Each list is copied under the lock and run after it: a hook may register another one.
void AccountResets::run(AccountReset reset) const {
  std::vector<Hook> chosen;
  {
    std::lock_guard lock(mu_);
    for (const auto& [kind, hook] : hooks_) {
      if (kind == reset && hook) chosen.push_back(hook);
    }
  }
  for (const auto& hook : chosen) hook();
}

void AccountResets::run_account_cleanups(std::string_view account, bool signing_out) const {
  std::vector<AccountCleanup> chosen;
  {
    std::lock_guard lock(mu_);
    chosen = cleanups_;
  }
  for (const auto& cleanup : chosen) {
    if (cleanup) cleanup(account, signing_out);
  }
}

void AccountResets::signed_out(std::string_view reason) const {
  std::vector<SignedOut> chosen;
  {
    std::lock_guard lock(mu_);
    chosen = signed_out_;
  }
  for (const auto& hook : chosen) {
    if (hook) hook(reason);
  }
}

AccountResets& account_resets() {
  static AccountResets resets;
  return resets;
}

}  // namespace zuvo::hub::platform
