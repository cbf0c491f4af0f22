#pragma once
// The settings registry compiled into the program: for every native setting, whether and how it
// travels between devices (collection, field identifier, type, wire constraints) and which stored
// key of which platform holds it. Parsed once on first use, then shared read-only by every thread
// without a lock. A damaged compiled-in document is a broken invariant: the program stops.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::core::sync::v2::registry {

// The exact compiled-in document bytes (UTF-8 JSON, CRLF line ends).
std::string_view settings_registry_text();

// The parsed document. The first call parses (concurrent first calls wait for it); a text that
// does not parse stops the program with "checked-in settings registry" and the parser's error.
const nlohmann::json& settings_registry();

// Parses a registry text: the document or the parser's error message.
std::expected<nlohmann::json, std::string> parse_settings_registry(std::string_view text);

// The `entries` array of `document`; stops the program with "registry entries" when it is
// missing or not an array.
const nlohmann::json& registry_entries(const nlohmann::json& document);

// The first entry (document order) whose `id` is `field_id`, whose `collection` is `collection`
// and whose `replication` is "eligible"; nullptr when none. Exact byte comparisons.
const nlohmann::json* eligible_entry(const nlohmann::json& document, std::string_view field_id,
                                     std::string_view collection);
const nlohmann::json* eligible_entry(std::string_view field_id, std::string_view collection);

// The first eligible entry with a binding {owner "windows.setting", key = `settings_key` with
// its first character upper-cased when it is an ASCII lower-case letter}; nullptr when the
// setting does not travel between devices.
const nlohmann::json* entry_for_windows_setting(const nlohmann::json& document, std::string_view settings_key);
const nlohmann::json* entry_for_windows_setting(std::string_view settings_key);

}  // namespace zuvo::core::sync::v2::registry
