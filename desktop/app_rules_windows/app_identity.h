#pragma once
// How a Windows application is named: its app key (the lower-case file name of its executable),
// whether it can have a rule, and its display name. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::app_rules_windows {

// The file name after the last "\" or "/", trimmed and lower-cased (full Unicode); none when that
// is empty, longer than 260 bytes or holds a control character (below U+0020, U+007F to U+009F).
std::optional<std::string> app_key_from_path(std::string_view path);

// True when the text has an app key that is not one of the Windows surfaces (shell, search,
// lock screen, input host) that never get a rule.
bool is_app_rule_target(std::string_view path);

// The display name of a known executable file name ("code.exe"), compared without ASCII case;
// the first row of the known-names table wins.
std::optional<std::string_view> known_app_name(std::string_view exe_file_name);

// The known name of the executable, else the trimmed given name, else the file name without a
// final ".exe"/".EXE", else the trimmed file name. Always some text, possibly empty.
std::string app_display_name(std::string_view path, std::optional<std::string_view> given_name);

}  // namespace zuvo::desktop::app_rules_windows
