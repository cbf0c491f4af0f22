#include "core/settings/data_policy.h"

#include <array>
#include <unordered_set>

#include "core/settings/codec/json_error.h"
#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_strict.h"
#include "core/settings/codec/json_writer.h"
#include "core/settings/codec/number_text.h"
#include "core/settings/settings_text.h"

namespace zuvo::core::settings {
namespace {

using codec::SettingsKind;
using codec::SettingsObject;

constexpr std::int64_t kRetentionMax = 2'147'483'647;
constexpr std::uint32_t kSupportedRetentionDays = 30;

constexpr std::array<std::string_view, 4> kFlagMembers = {
    "clipboardAccess", "clipboardBlockedByPolicy", "fieldLearningBlockedByPolicy",
    "diagnosticsBlockedByPolicy"};

std::unexpected<DataPolicyError> refuse(DataPolicyErrorClass c, std::string code) {
  return std::unexpected(DataPolicyError{c, std::move(code)});
}

bool has_fraction_or_exponent(std::string_view text) {
  return text.find_first_of(".eE") != std::string_view::npos;
}

// Reads the four flags in order into `policy`.
DataPolicyResult<void> read_flags(const SettingsValue& value, DataPolicy& policy) {
  std::array<bool*, 4> targets = {&policy.clipboard_access, &policy.clipboard_blocked_by_policy,
                                  &policy.field_learning_blocked_by_policy,
                                  &policy.diagnostics_blocked_by_policy};
  for (std::size_t i = 0; i < kFlagMembers.size(); ++i) {
    const SettingsValue* member = codec::json_object_get(value, kFlagMembers[i]);
    const bool* flag = member ? member->as_bool() : nullptr;
    if (!flag) return refuse(DataPolicyErrorClass::invalid, "bool_member");
    *targets[i] = *flag;
  }
  return {};
}

SettingsValue retention_value(const std::optional<std::uint32_t>& days) {
  if (!days) return SettingsValue::null();
  return SettingsValue::number(codec::json_number_text_from_i64(*days));
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

DataPolicyResult<void> check_names(const SettingsValue& value, bool recursive);

DataPolicyResult<void> check_array(const SettingsValue& value) {
  if (value.kind() == SettingsKind::Object) return check_names(value, true);
  const codec::SettingsArray* elements = value.as_array();
  if (!elements) return {};
  for (const SettingsValue& element : *elements) {
    if (auto r = check_array(element); !r) return r;
  }
  return {};
}

DataPolicyResult<void> check_names(const SettingsValue& value, bool recursive) {
  const SettingsObject* members = value.as_object();
  if (!members) return refuse(DataPolicyErrorClass::invalid, "object");
  std::unordered_set<std::string> seen;
  for (const codec::SettingsMember& member : *members) {
    if (!seen.insert(unicode_lower(member.name)).second) {
      return refuse(DataPolicyErrorClass::malformed, "members");
    }
    if (!recursive) continue;
    if (member.value.kind() == SettingsKind::Object || member.value.kind() == SettingsKind::Array) {
      if (auto r = check_array(member.value); !r) return r;
    }
  }
  return {};
}

}  // namespace

std::string_view data_policy_processing_text(DataPolicyProcessing processing) {
  switch (processing) {
    case DataPolicyProcessing::None: return "None";
    case DataPolicyProcessing::LocalPreference: return "LocalPreference";
    case DataPolicyProcessing::EnforcedLocal: return "EnforcedLocal";
  }
  return "None";
}

DataPolicy default_data_policy() { return DataPolicy{}; }

DataPolicy restrictive_data_policy() {
  return DataPolicy{.processing = DataPolicyProcessing::EnforcedLocal,
                    .clipboard_access = false,
                    .clipboard_blocked_by_policy = true,
                    .field_learning_blocked_by_policy = true,
                    .diagnostics_blocked_by_policy = true,
                    .maximum_retention_days = 30,
                    .pending_retention_maximum_days = std::nullopt};
}

std::optional<DataPolicyProcessing> data_policy_processing_from_value(const SettingsValue& value) {
  if (const std::string* text = value.as_string()) {
    for (auto p : {DataPolicyProcessing::None, DataPolicyProcessing::LocalPreference,
                   DataPolicyProcessing::EnforcedLocal}) {
      if (ascii_iequals(*text, data_policy_processing_text(p))) return p;
    }
    return std::nullopt;
  }
  if (std::optional<std::int64_t> n = codec::json_value_as_i64(value); n && *n >= 0 && *n <= 2) {
    return static_cast<DataPolicyProcessing>(*n);
  }
  return std::nullopt;
}

DataPolicyResult<std::optional<std::uint32_t>> retention_days_member(const SettingsValue& value,
                                                                     std::string_view name) {
  const SettingsValue* member = codec::json_object_get(value, name);
  if (!member || member->is_null()) return std::optional<std::uint32_t>();
  const std::string* text = member->number_text();
  if (!text || has_fraction_or_exponent(*text)) {
    return refuse(DataPolicyErrorClass::invalid, "retention_type");
  }
  std::optional<std::int64_t> days = codec::json_value_as_i64(*member);
  if (!days || *days < 0 || *days > kRetentionMax) {
    return refuse(DataPolicyErrorClass::invalid, "retention_range");
  }
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*days));
}

DataPolicyResult<void> check_member_names_ci(const SettingsValue& value, bool recursive) {
  return check_names(value, recursive);
}

DataPolicyResult<void> check_member_names_in_array(const SettingsValue& value) {
  return check_array(value);
}

DataPolicyResult<DataPolicy> data_policy_from_value(const SettingsValue& value) {
  if (auto r = check_member_names_ci(value, true); !r) return std::unexpected(r.error());
  DataPolicy policy;
  const SettingsValue* processing = codec::json_object_get(value, "processing");
  if (!processing) return refuse(DataPolicyErrorClass::invalid, "processing");
  std::optional<DataPolicyProcessing> p = data_policy_processing_from_value(*processing);
  if (!p) return refuse(DataPolicyErrorClass::unsupported, "processing");
  policy.processing = *p;
  if (auto r = read_flags(value, policy); !r) return std::unexpected(r.error());
  auto maximum = retention_days_member(value, "maximumRetentionDays");
  if (!maximum) return std::unexpected(maximum.error());
  auto pending = retention_days_member(value, "pendingRetentionMaximumDays");
  if (!pending) return std::unexpected(pending.error());
  for (const auto& days : {*maximum, *pending}) {
    if (days && *days != kSupportedRetentionDays) {
      return refuse(DataPolicyErrorClass::unsupported, "retention");
    }
  }
  policy.maximum_retention_days = *maximum;
  policy.pending_retention_maximum_days = *pending;
  return policy;
}

SettingsValue data_policy_to_value(const DataPolicy& policy) {
  SettingsObject members;
  members.reserve(7);
  members.push_back(
      {"processing", SettingsValue::string(std::string(data_policy_processing_text(policy.processing)))});
  members.push_back({"clipboardAccess", SettingsValue::boolean(policy.clipboard_access)});
  members.push_back(
      {"clipboardBlockedByPolicy", SettingsValue::boolean(policy.clipboard_blocked_by_policy)});
  members.push_back({"fieldLearningBlockedByPolicy",
                     SettingsValue::boolean(policy.field_learning_blocked_by_policy)});
  members.push_back(
      {"diagnosticsBlockedByPolicy", SettingsValue::boolean(policy.diagnostics_blocked_by_policy)});
  members.push_back({"maximumRetentionDays", retention_value(policy.maximum_retention_days)});
  members.push_back(
      {"pendingRetentionMaximumDays", retention_value(policy.pending_retention_maximum_days)});
  return SettingsValue::object(std::move(members));
}

std::string data_policy_to_older_json(const DataPolicy& policy) {
  SettingsObject members;
  members.push_back({"clipboardAccess", SettingsValue::boolean(policy.clipboard_access)});
  members.push_back(
      {"clipboardBlockedByPolicy", SettingsValue::boolean(policy.clipboard_blocked_by_policy)});
  members.push_back({"fieldLearningBlockedByPolicy",
                     SettingsValue::boolean(policy.field_learning_blocked_by_policy)});
  members.push_back(
      {"diagnosticsBlockedByPolicy", SettingsValue::boolean(policy.diagnostics_blocked_by_policy)});
  if (policy.maximum_retention_days) {
    members.push_back({"maximumRetentionDays", retention_value(policy.maximum_retention_days)});
  }
  return codec::write_settings_json_compact(SettingsValue::object(std::move(members)));
}

DataPolicyResult<DataPolicy> data_policy_from_older_json(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > codec::kSettingsDocumentMaxBytes) {
    return refuse(DataPolicyErrorClass::malformed, "members");
  }
  codec::StrictCursor cursor{.input = bytes};
  if (!codec::check_json_strict(cursor, 0)) return refuse(DataPolicyErrorClass::malformed, "members");
  for (std::size_t i = cursor.position; i < bytes.size(); ++i) {
    if (!is_json_space(bytes[i])) return refuse(DataPolicyErrorClass::malformed, "members");
  }
  auto value = codec::read_json_document(bytes, codec::kSettingsDocumentMaxBytes);
  if (!value) return refuse(DataPolicyErrorClass::malformed, "syntax");
  if (value->kind() != SettingsKind::Object) return refuse(DataPolicyErrorClass::invalid, "object");
  DataPolicy policy;
  if (auto r = read_flags(*value, policy); !r) return std::unexpected(r.error());
  auto maximum = retention_days_member(*value, "maximumRetentionDays");
  if (!maximum) return std::unexpected(maximum.error());
  policy.maximum_retention_days = *maximum;
  return policy;
}

DataPolicyResult<void> check_settings_document_names(const SettingsValue& document) {
  if (auto r = check_member_names_ci(document, false); !r) return r;
  for (const codec::SettingsMember& member : *document.as_object()) {
    for (std::string_view canonical : {"dataPolicy", "schemaVersion"}) {
      if (member.name != canonical && ascii_iequals(member.name, canonical)) {
        return refuse(DataPolicyErrorClass::malformed, "noncanonical_member");
      }
    }
  }
  const SettingsValue* policy = codec::json_object_get(document, "dataPolicy");
  if (policy && policy->kind() == SettingsKind::Object) return check_member_names_ci(*policy, true);
  return {};
}

bool object_has_policy_member_ci(const SettingsObject& members) {
  for (const codec::SettingsMember& member : members) {
    for (std::string_view name : {"dataPolicy", "privacyMode", "privacyModeLocked"}) {
      if (ascii_iequals(member.name, name)) return true;
    }
  }
  return false;
}

bool settings_json_lacks_policy_members(const SettingsValue& document) {
  const SettingsObject* members = document.as_object();
  if (!members) return false;
  const SettingsValue* version = codec::json_object_get(document, "schemaVersion");
  if (!version) return false;
  std::optional<std::int64_t> v = codec::json_value_as_i64(*version);
  if (!v || *v < 8 || *v > 10) return false;
  return !object_has_policy_member_ci(*members);
}

DiagnosticsState settings_json_diagnostics_state(std::string_view bytes) {
  if (bytes.size() > codec::kSettingsDocumentMaxBytes) return DiagnosticsState::Undetermined;
  auto document = codec::read_settings_json(bytes);
  if (!document || !check_settings_document_names(*document)) return DiagnosticsState::Undetermined;
  const SettingsObject* members = document->as_object();
  if (!members) return DiagnosticsState::Undetermined;
  if (members->empty()) return DiagnosticsState::Permitted;
  std::int64_t version = 0;
  if (const SettingsValue* v = codec::json_object_get(*document, "schemaVersion")) {
    std::optional<std::int64_t> n = codec::json_value_as_i64(*v);
    if (!n || *n < 0 || *n > 10) return DiagnosticsState::Undetermined;
    version = *n;
  }
  if (const SettingsValue* policy = codec::json_object_get(*document, "dataPolicy")) {
    auto read = data_policy_from_value(*policy);
    if (!read) return DiagnosticsState::Undetermined;
    return read->diagnostics_blocked_by_policy ? DiagnosticsState::Restricted
                                               : DiagnosticsState::Permitted;
  }
  if (version > 7) {
    return settings_json_lacks_policy_members(*document) ? DiagnosticsState::Permitted
                                                         : DiagnosticsState::Undetermined;
  }
  bool restricted = false;
  for (const codec::SettingsMember& member : *members) {
    if (!ascii_iequals(member.name, "privacyMode") && !ascii_iequals(member.name, "privacyModeLocked")) {
      continue;
    }
    const bool* flag = member.value.as_bool();
    if (!flag) return DiagnosticsState::Undetermined;
    restricted = restricted || *flag;
  }
  return restricted ? DiagnosticsState::Restricted : DiagnosticsState::Permitted;
}

bool settings_json_diagnostics_permitted(std::string_view bytes) {
  return settings_json_diagnostics_state(bytes) == DiagnosticsState::Permitted;
}

}  // namespace zuvo::core::settings
