#pragma once
// The data-policy record: the settings member `dataPolicy`, its older stored
// form, their readers and writers, and the member-name checks that guard it in a
// settings document. Pure functions; any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/codec/settings_value.h"

namespace zuvo::core::settings {

using codec::SettingsValue;

enum class DataPolicyProcessing : std::uint8_t { None = 0, LocalPreference = 1, EnforcedLocal = 2 };

// "None", "LocalPreference", "EnforcedLocal".
std::string_view data_policy_processing_text(DataPolicyProcessing processing);

struct DataPolicy {
  DataPolicyProcessing processing = DataPolicyProcessing::None;
  bool clipboard_access = true;
  bool clipboard_blocked_by_policy = false;
  bool field_learning_blocked_by_policy = false;
  bool diagnostics_blocked_by_policy = false;
  std::optional<std::uint32_t> maximum_retention_days;          // at most 2,147,483,647
  std::optional<std::uint32_t> pending_retention_maximum_days;  // at most 2,147,483,647

  friend bool operator==(const DataPolicy&, const DataPolicy&) = default;
};

// The default of the settings key `dataPolicy`: nothing restricted.
DataPolicy default_data_policy();
// The strictest policy, assumed wherever the real one cannot be trusted.
DataPolicy restrictive_data_policy();

enum class DataPolicyErrorClass : std::uint8_t { malformed = 0, invalid = 1, unsupported = 2 };

// Codes: malformed `members`, `syntax`, `noncanonical_member`; invalid `object`,
// `processing`, `bool_member`, `retention_type`, `retention_range`; unsupported
// `processing`, `retention`.
struct DataPolicyError {
  DataPolicyErrorClass error_class = DataPolicyErrorClass::invalid;
  std::string code;

  friend bool operator==(const DataPolicyError&, const DataPolicyError&) = default;
};

template <class T>
using DataPolicyResult = std::expected<T, DataPolicyError>;

// Reads the settings member form; the first refusal wins.
DataPolicyResult<DataPolicy> data_policy_from_value(const SettingsValue& value);
// The settings member form: seven members in fixed order, absent retention as null.
SettingsValue data_policy_to_value(const DataPolicy& policy);

// The older stored form: compact JSON of the four flags and, when present,
// `maximumRetentionDays`; no `processing`, no pending retention.
std::string data_policy_to_older_json(const DataPolicy& policy);
DataPolicyResult<DataPolicy> data_policy_from_older_json(std::string_view bytes);

// The member `name` of `value` as days: nullopt when absent or null.
DataPolicyResult<std::optional<std::uint32_t>> retention_days_member(const SettingsValue& value,
                                                                     std::string_view name);

// `processing` read from a String (ignoring ASCII case) or an integer Number 0..2;
// nullopt when invalid.
std::optional<DataPolicyProcessing> data_policy_processing_from_value(const SettingsValue& value);

// Refuses a non-object (invalid `object`) and two member names equal after
// Unicode default lower-casing (malformed `members`); `recursive` descends into
// member values that are objects and into arrays at any depth.
DataPolicyResult<void> check_member_names_ci(const SettingsValue& value, bool recursive);
// The recursive name test over every object inside an array (any depth); an
// object given directly gets the test; anything else passes.
DataPolicyResult<void> check_member_names_in_array(const SettingsValue& value);

// The name checks a settings document passes before anything reads `dataPolicy`
// or `schemaVersion`: unique names ignoring case, those two names spelled
// exactly (else malformed `noncanonical_member`), and unique names inside an
// object `dataPolicy`.
DataPolicyResult<void> check_settings_document_names(const SettingsValue& document);

// True as soon as a member of the object is named "dataPolicy", "privacyMode" or
// "privacyModeLocked" ignoring ASCII case.
bool object_has_policy_member_ci(const codec::SettingsObject& members);

// True when `schemaVersion` is an integer 8..10 and no policy member exists.
bool settings_json_lacks_policy_members(const SettingsValue& document);

enum class DiagnosticsState : std::uint8_t { Restricted = 0, Permitted = 1, Undetermined = 2 };

// What the bytes of a settings file say about diagnostics.
DiagnosticsState settings_json_diagnostics_state(std::string_view bytes);
// True only for Permitted.
bool settings_json_diagnostics_permitted(std::string_view bytes);

}  // namespace zuvo::core::settings
