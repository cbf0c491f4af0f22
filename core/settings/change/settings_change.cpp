#include "core/settings/change/settings_change.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/uuid.h"
#include "core/settings/codec/json_error.h"
#include "core/settings/codec/json_writer.h"
#include "core/settings/data_policy.h"
#include "core/settings/settings_document.h"
#include "core/settings/settings_document_reader.h"

namespace zuvo::core::settings::change {
namespace {

using codec::json_object_get;
using codec::json_object_set;

std::unexpected<ChangeRefusal> refuse(ChangeRefusalKind kind, std::string key = {}) {
  return std::unexpected(ChangeRefusal{kind, std::move(key)});
}

std::optional<DataPolicy> policy_of(const SettingsValue& document) {
  const SettingsValue* member = json_object_get(document, "dataPolicy");
  if (member == nullptr) return std::nullopt;
  auto policy = data_policy_from_value(*member);
  if (!policy) return std::nullopt;
  return *policy;
}

// A change may only tighten: the old record's restrictions survive whatever the new one says.
DataPolicy merge_policies(const DataPolicy& old_policy, const DataPolicy& new_policy) {
  DataPolicy merged;
  merged.maximum_retention_days = old_policy.maximum_retention_days ? old_policy.maximum_retention_days
                                                                    : new_policy.maximum_retention_days;
  merged.pending_retention_maximum_days = new_policy.pending_retention_maximum_days;
  merged.clipboard_access = new_policy.clipboard_access;
  merged.clipboard_blocked_by_policy = old_policy.clipboard_blocked_by_policy || new_policy.clipboard_blocked_by_policy;
  merged.field_learning_blocked_by_policy =
      old_policy.field_learning_blocked_by_policy || new_policy.field_learning_blocked_by_policy;
  merged.diagnostics_blocked_by_policy =
      old_policy.diagnostics_blocked_by_policy || new_policy.diagnostics_blocked_by_policy;
  merged.processing = old_policy.processing == DataPolicyProcessing::EnforcedLocal ? DataPolicyProcessing::EnforcedLocal
                                                                                   : new_policy.processing;
  return merged;
}

void record_revision(std::vector<LocalEditRevision>& revisions, std::string_view key) {
  std::string id = base::Uuid::v4().to_string();
  for (LocalEditRevision& entry : revisions) {
    if (entry.name == key) {
      entry.revision = std::move(id);
      return;
    }
  }
  revisions.push_back(LocalEditRevision{std::string(key), std::move(id)});
}

}  // namespace

std::expected<PreparedChange, ChangeRefusal> prepare_settings_change(const SettingsValue& stored,
                                                                     const SettingsValue& effective,
                                                                     const SettingsValue& proposal,
                                                                     bool release_build, bool from_this_pc) {
  SettingsValue next = proposal;

  if (const SettingsValue* level = json_object_get(next, "cleanupLevel"); level && level->as_string()) {
    const std::string_view normalised = normalise_cleanup_level(std::string_view(*level->as_string()));
    json_object_set(next, "cleanupLevel", SettingsValue::string(std::string(normalised)));
  }

  if (release_build) {
    for (const SettingDefault& row : settings_defaults()) {
      if (!is_developer_build_key(row.key)) continue;
      const SettingsValue* current = json_object_get(effective, row.key);
      json_object_set(next, row.key, current ? *current : SettingsValue::null());
    }
  }

  const std::optional<DataPolicy> old_policy = policy_of(effective);
  const std::optional<DataPolicy> new_policy = policy_of(next);
  if (!old_policy || !new_policy) return refuse(ChangeRefusalKind::invalid_data_policy);
  json_object_set(next, "dataPolicy", data_policy_to_value(merge_policies(*old_policy, *new_policy)));
  const std::optional<DataPolicy> locked = apply_policy_locks(next);
  if (!locked) return refuse(ChangeRefusalKind::invalid_data_policy);
  const bool diagnostics_blocked = locked->diagnostics_blocked_by_policy;

  SettingsValue next_stored = stored;
  auto revisions = read_local_edit_revisions(next_stored);
  if (!revisions) return refuse(ChangeRefusalKind::invalid_local_edit_revisions);

  for (const SettingDefault& row : settings_defaults()) {
    const SettingsValue* before = json_object_get(effective, row.key);
    const SettingsValue* after = json_object_get(next, row.key);
    if (before == nullptr && after == nullptr) continue;
    if (before != nullptr && after != nullptr && *before == *after) continue;
    SettingsValue value = after ? *after : SettingsValue::null();
    if (!setting_value_is_valid(row, value)) return refuse(ChangeRefusalKind::invalid_key, std::string(row.key));
    json_object_set(next_stored, row.key, std::move(value));
    if (from_this_pc) record_revision(*revisions, row.key);
  }

  if (from_this_pc && !revisions->empty()) {
    codec::SettingsObject members;
    members.reserve(revisions->size());
    for (LocalEditRevision& entry : *revisions) {
      members.push_back({std::move(entry.name), SettingsValue::string(std::move(entry.revision))});
    }
    json_object_set(next_stored, "syncLocalEditRevisions", SettingsValue::object(std::move(members)));
  }

  carry_backend_overrides(next_stored, next);
  tidy_stored_document(next_stored);
  json_object_set(next_stored, "schemaVersion", SettingsValue::number(std::to_string(kSettingsSchemaVersion)));

  if (codec::write_settings_json_pretty(next_stored, true).size() > codec::kSettingsDocumentMaxBytes) {
    return refuse(ChangeRefusalKind::document_too_large);
  }
  const bool old_blocked = old_policy->diagnostics_blocked_by_policy;
  return PreparedChange{std::move(next_stored), std::move(next), diagnostics_blocked != old_blocked,
                        !diagnostics_blocked};
}

}  // namespace zuvo::core::settings::change
