#pragma once
// Facts about the running program and its user, in place of the Windows queries for them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "os/files/known_folders.h"

namespace zuvo::os {

// The full path of the running executable.
base::Result<std::filesystem::path> own_executable_path();

// True when the program runs with administrator rights (effective user root).
bool runs_as_administrator();

// A locale name as the system writes it ("en_US.UTF-8", "sr_RS@latin") as a BCP 47 tag
// ("en-US", "sr-Latn-RS"); none for "C", "POSIX", empty or malformed names.
std::optional<std::string> locale_name_to_bcp47(std::string_view name);

// The user's preferred user-interface languages as BCP 47 tags, most preferred first, without
// repeats: the entries of LANGUAGE, then the messages locale (LC_ALL, else LC_MESSAGES, else
// LANG). As gettext does, LANGUAGE counts only when the messages locale is not "C". Empty when
// nothing is set.
std::vector<std::string> preferred_ui_languages(const EnvLookup& env);
// The user's locale for formats (LC_ALL, else LC_TIME, else LANG) as a BCP 47 tag; none when unset.
std::optional<std::string> user_locale(const EnvLookup& env);

// The IANA name of the local time zone: from TZ when it names a zone in `zoneinfo`, else the
// target of `etc`/localtime, else the first line of `etc`/timezone, else "UTC".
std::string time_zone_id(const EnvLookup& env, const std::filesystem::path& etc = "/etc",
                         const std::filesystem::path& zoneinfo = "/usr/share/zoneinfo");

}  // namespace zuvo::os
