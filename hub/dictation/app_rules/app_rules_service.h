#pragma once
// The process's per-app rules, set up once by dictation start-up: the rules every command and
// take lookup reaches, the wake slot of the refresh worker and its listeners. Thread-safe.

#include "base/error.h"
#include "hub/dictation/app_rules/account_lanes.h"
#include "hub/dictation/app_rules/app_rules.h"
#include "hub/shell/app.h"
#include "os/desktop/windows.h"

namespace zuvo::hub::dictation::app_rules {

inline constexpr std::string_view kAppRulesEvent = "dictation://app-rules";

// Sets up the rules over `lanes` and `windows` (both must live for the process), listens for
// "platform://sign-in" and starts the thread "zuvo-dictation-app-rules", whose changes reach the
// front end as "dictation://app-rules". Only the first call sets up; later calls keep it and
// answer ok. Fails with the thread's start error (nothing is then set up).
base::Status start_app_rules(shell::App& app, AccountLanes& lanes, os::Windows& windows);

// The same over the stand-ins this build has: no account store (every lane answers "not_open")
// and the scripted desktop's windows.
base::Status start_app_rules(shell::App& app);

// The rules once started, else null.
AppRules* app_rules_service();

// Wakes the refresh worker; before start-up it does nothing.
void wake_app_rules();

// The account store as this build has it: never open; every lane command answers
// {"not_open", "the account store is not open"}.
class ClosedAccountLanes final : public AccountLanes {
 public:
  std::expected<nlohmann::json, CommandError> lane_request(std::string_view lane,
                                                           const nlohmann::json& command) override;
  bool account_store_open() override { return false; }
};

}  // namespace zuvo::hub::dictation::app_rules
