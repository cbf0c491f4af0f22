#pragma once
// What names the application of a dictation: its identity and keys for the account library, the
// label of its History row, its artwork read back from the account, the source-device descriptor
// of this PC and the meeting app label filter. Pure and thread-safe; `claim_app_artwork_key`
// changes only the set the caller passes (and locks).

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/history_entry.h"

namespace zuvo::desktop::history_windows {

// {"identity","identity_strength":"basename","kind":"platform_app","platform":"windows"}.
std::optional<nlohmann::json> app_identity_for_entry(const HistoryEntry& entry);
// "platform:identity" of a "platform_app" identity.
std::optional<std::string> app_key_for_identity(const nlohmann::json& identity);
// The new "account|app key", or none when the entry has no key or it was claimed already.
std::optional<std::string> claim_app_artwork_key(std::set<std::string>& claimed, std::string_view account,
                                                 const HistoryEntry& entry);
// (trimmed name, "data:image/png;base64,<icon>") when `entry` carries a name and a PNG icon.
std::optional<std::pair<std::string, std::string>> app_artwork_from_reply(const nlohmann::json& reply);
std::optional<std::string> known_app_display_name(std::string_view path);
std::optional<std::string> entry_exe_base_name(const HistoryEntry& entry);

struct SourceDevice {
  std::string device_id;
  std::string label;
  friend bool operator==(const SourceDevice&, const SourceDevice&) = default;
};
std::optional<SourceDevice> history_source_device_descriptor(std::string_view device_id,
                                                             std::optional<std::string_view> computer_name);
std::optional<std::string> meeting_app_label_filter(std::string_view label);

// The row's app label: the website's known name or host, else the known app, the app name or the
// executable without ".exe".
std::optional<std::string> entry_app_label(const HistoryEntry& entry);
// The app label of a website value (a site id, a host or any other text).
std::string website_label(std::string_view website);
// The executable base name with the full Unicode lower-case mapping.
std::optional<std::string> entry_exe_lower(const HistoryEntry& entry);

nlohmann::json history_app_read_command(const nlohmann::json& identity);
// None without an identity or a label, or for an icon of 0 or more than 65,536 bytes.
std::optional<nlohmann::json> history_app_publish_command(const HistoryEntry& entry,
                                                          std::span<const std::uint8_t> icon_png);

}  // namespace zuvo::desktop::history_windows
