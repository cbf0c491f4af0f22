#pragma once
// The settings JSON writers. Output is pure ASCII: every character outside
// printable ASCII, and " & ' + < > `, is written as an upper-case \u escape
// (pairs above U+FFFF). Numbers are written as their text unchanged. Never fails.

#include <string>

#include "core/settings/codec/settings_value.h"

namespace zuvo::core::settings::codec {

// No whitespace anywhere.
std::string write_settings_json_compact(const SettingsValue& value);

// Two spaces per level, ": " after names, "\r\n" line breaks when `crlf` (the
// settings files) else "\n"; empty containers as [] and {}; no final line break.
std::string write_settings_json_pretty(const SettingsValue& value, bool crlf);

}  // namespace zuvo::core::settings::codec
