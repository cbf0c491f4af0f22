#pragma once
// The sign-in callback's URL scheme "zuvo-dev" in the current user's registry, so that the
// browser's "zuvo-dev://auth-callback" starts this program with the URL as its argument; and the
// program's own arguments, kept for the start-up scan for a callback URL.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "os/registry/registry.h"

namespace zuvo::hub::platform {

inline constexpr std::string_view kCallbackScheme = "zuvo-dev";
inline constexpr std::string_view kCallbackSchemeKey = "Software\\Classes\\zuvo-dev";
inline constexpr std::string_view kCallbackCommandKey = "Software\\Classes\\zuvo-dev\\shell\\open\\command";

// "\"<program>\" \"%1\"".
std::string callback_command_line(const std::filesystem::path& program);

// Writes, as REG_SZ and in this order: the scheme key's default "URL:Zuvo sign-in", its
// "URL Protocol" (empty), the command key's default `callback_command_line(program)`. Stops at
// the first failed write and answers it.
base::Status register_callback_scheme(os::Registry& hive, const std::filesystem::path& program);

// The program's own arguments (program name first) as the entry received them. Set once by the
// entry before start-up; a later call changes nothing. Thread-safe.
void set_program_arguments(std::vector<std::string> args);
std::vector<std::string> program_arguments();

}  // namespace zuvo::hub::platform
