#pragma once
// Start at login through the per-user "Run" list, and the move of an entry
// left by the retired separate copy of the hub. Every operation reads the
// registry anew; nothing is kept. Runs on the calling thread; no lock of its own.
// Errors use the command kinds: "unsupported" (no login entry name) and
// "startup" ("the login entry could not be read" / "written").

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "os/registry/registry.h"

namespace zuvo::hub::shell::login {

inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kApprovalKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// The folder name of the retired separate copy, as its entries point into it.
inline constexpr std::string_view kRetiredCopyFolder = "zuvo-voice";

// The product name trimmed; none when empty or "zuvo"/"roduroz" in any ASCII case.
std::optional<std::string> login_entry_name(std::string_view product_name);

// "\"<exe>\" --minimized".
std::string login_command(const std::filesystem::path& executable);

// Rewrites an entry that points into the retired copy's folder so that it
// starts `executable` instead; the approval record is left alone. True when
// it moved the entry; false when there is none or it is not the retired copy's.
base::Result<bool> move_start_at_login_from_retired_copy(os::Registry& hive, std::string_view product_name,
                                                         const base::Result<std::filesystem::path>& executable);

// The move's outcome, kept once per process for the setup step to log.
void set_login_move_result(base::Result<bool> result);  // the first value stays
std::optional<base::Result<bool>> login_move_result();

}  // namespace zuvo::hub::shell::login
