#pragma once
// Sign-in as start-up and the command handler see it. The signed-in session
// itself is `SignIn` (signed_in_session.h); developer access is not built yet.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/shell/app.h"
#include "hub/shell/app_builder.h"

namespace zuvo::hub::platform {

struct DeveloperAccess {
  std::string account_id;
};

// Reads "identity-config.json" beside the executable, opens the sign-in store
// in the identity folder and sets the sign-in context; stage line "sign-in store".
void start_sign_in(shell::App& app);
// Looks for a sign-in callback ("zuvo-dev://...") among a later launch's
// arguments; stage line "sign-in callback" with the callback's shape only, then
// completes the sign-in on the blocking pool.
void handle_sign_in_callback_arguments(shell::App& app, const std::vector<std::string>& args);
// The start-up developer access, computed once; none while nobody is signed in.
std::optional<DeveloperAccess> startup_developer_access(shell::App& app);
// True in a developer-channel build while the developer check has not passed
// for the signed-in account. Never waits. Thread-safe.
bool developer_access_blocked();
// "zuvo-developer-build": tells every page whether this is a developer-channel build.
shell::Plugin developer_build_plugin();
void start_account(shell::App& app);

// ---- the developer check state: how the last developer check of the
// signed-in account went, for the team screen. Process-wide, behind its own
// lock; starts as none. Changes are sent as "platform://developer-check".
enum class DeveloperCheckState : std::uint8_t { checking = 0, failed = 1, not_team = 2 };
inline constexpr std::string_view kDeveloperCheckEvent = "platform://developer-check";

// "checking", "failed", "notTeam"; none is null.
nlohmann::json developer_check_json(std::optional<DeveloperCheckState> state);
// "Checking", "Failed", "NotTeam": the state as the stage log writes it.
std::string_view developer_check_log_text(DeveloperCheckState state);

std::optional<DeveloperCheckState> developer_check_state();
// Sets the state and sends it to every window.
void set_developer_check_state(shell::App& app, std::optional<DeveloperCheckState> state);
// Checking (and the event) while the gate is closed; otherwise nothing.
void reset_developer_check(shell::App& app);

// Who is signed in, as far as the gate compares sessions.
struct SessionKey {
  std::string account;
  std::uint64_t binding_epoch = 0;
  friend bool operator==(const SessionKey&, const SessionKey&) = default;
};
// unreadable: a sign-in exists but cannot be used right now.
enum class SessionLookupKind { nobody, signed_in, unreadable };
struct SessionLookup {
  SessionLookupKind kind = SessionLookupKind::nobody;
  std::optional<SessionKey> key;  // with signed_in
};
// The current session, without side effects; nobody until sign-in is set up.
SessionLookup current_session();

// The team answer of one check: 0 not a team account, 1 team, 2 unknown.
enum class TeamAnswer : std::uint8_t { not_team = 0, team = 1, unknown = 2 };
// The state a check's result sets, or none when it changes nothing: the check
// is for another session, the gate is open, or a team account was saved (the
// relaunch takes over).
std::optional<DeveloperCheckState> developer_check_outcome(const SessionLookup& now,
                                                           const std::optional<SessionKey>& checked, TeamAnswer team,
                                                           bool saved, bool blocked);
// Applies a check's result: the stage line "developer access" "team screen:
// <state>", the state and its event; nothing when the outcome is none.
void report_developer_check(shell::App& app, const std::optional<SessionKey>& key, TeamAnswer team, bool saved);
// Starts the developer check again when an account is signed in.
void developer_check_retry(shell::App& app);

}  // namespace zuvo::hub::platform
