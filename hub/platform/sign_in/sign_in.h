#pragma once
// Sign-in as start-up and the command handler see it. Sign-in itself is not
// built yet: nobody is ever signed in, and developer access is never present.

#include <optional>
#include <string>
#include <vector>

#include "hub/shell/app.h"
#include "hub/shell/app_builder.h"

namespace zuvo::hub::platform {

struct DeveloperAccess {
  std::string account_id;
};

// Opens the sign-in store and starts sign-in; stage line "sign-in store".
void start_sign_in(shell::App& app);
// Looks for a sign-in callback ("zuvo-dev://...") among a later launch's
// arguments; stage line "sign-in callback" with the callback's shape only.
void handle_sign_in_callback_arguments(shell::App& app, const std::vector<std::string>& args);
// The start-up developer access, computed once; none while nobody is signed in.
std::optional<DeveloperAccess> startup_developer_access(shell::App& app);
// True in a developer-channel build while the developer check has not passed
// for the signed-in account. Never waits. Thread-safe.
bool developer_access_blocked();
// "zuvo-developer-build": tells every page whether this is a developer-channel build.
shell::Plugin developer_build_plugin();
void start_account(shell::App& app);
// Starts the developer check again when an account is signed in.
void developer_check_retry(shell::App& app);

}  // namespace zuvo::hub::platform
