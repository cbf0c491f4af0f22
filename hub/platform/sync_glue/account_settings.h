#pragma once
// The settings that follow the signed-in account: the 19 account-bound keys, the changes that put
// them back to their defaults at sign-out, and the queue that carries changes made on this PC to
// the account. The functions are pure and thread-safe (the registry parses once on first use).

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/codec/settings_value.h"

namespace zuvo::hub::platform {

// (key, value) in the order they are applied.
using AccountSettingChanges = std::vector<std::pair<std::string, core::settings::codec::SettingsValue>>;

// The 19 keys in their fixed order: the 15 synced preferences, then "cloudCleanupModel",
// "readAloudVoice", "readAloudLanguage", "readAloudSpeed".
std::span<const std::string_view> account_bound_settings_keys();

// For each account-bound key, in that order, that the settings registry lets travel (an eligible
// entry bound to it as "windows.setting", with a text id), that `current` (a settings object)
// holds, and whose value differs from its default: the change that sets the default. Two numbers
// differ when their values as doubles do.
AccountSettingChanges settings_sign_out_resets(const core::settings::codec::SettingsValue& current);

// The account-sync queue of settings changes made on this PC.
class PendingSettingsQueue {
 public:
  virtual ~PendingSettingsQueue() = default;
  // Keeps the account-bound changes of `changes` and starts their push to the account. Returns at
  // once and never fails towards the caller. Thread-safe.
  virtual void start_pending_settings_push(const AccountSettingChanges& changes) = 0;
};

}  // namespace zuvo::hub::platform
