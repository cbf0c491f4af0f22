#include "core/settings/settings_document_reader.h"

#include <algorithm>
#include <array>

#include "core/settings/codec/json_error.h"
#include "core/settings/codec/json_reader.h"
#include "core/settings/data_policy.h"
#include "core/settings/settings_text.h"

namespace zuvo::core::settings {
namespace {

using codec::SettingsKind;
using codec::SettingsMember;
using codec::SettingsObject;

constexpr std::array<std::string_view, 30> kRetiredKeys = {
    "qualityBias",          "maxChineseAccuracy",      "accuracyMode",
    "localSttMode",         "localAsrMode",            "codeSwitching",
    "privacyMode",          "privacyModeLocked",       "preferPaste",
    "smartSpacing",         "removeFillers",           "smartLists",
    "cleanupEnabled",       "overlayEnabled",          "livePreviewEnabled",
    "previewFontSize",      "overlayInScreenCapture",  "urlAwareMatching",
    "automaticUpdatesEnabled", "autoUpdateChannel",    "localMicEnabled",
    "recoveryShortcutEnabled", "meetingSyncEnabled",   "copyToClipboard",
    "copyFailedTranscript", "draftModeEnabled",        "draftHotkeyBindings",
    "draftHotkeyVk",        "draftHotkeyModifiers",    "draftHotkeyLabel"};

constexpr std::array<std::string_view, 6> kBackendKeys = {
    "localSttModel",   "cloudSttBackend",   "cleanupEngine",
    "translateEngine", "cloudCleanupModel", "ignoreHardwareRecommendations"};

// Older overlay styles mapped onto the current ones; 3 was dropped.
constexpr std::array<std::int64_t, 6> kOverlayStyleUpgrade = {0, 1, 2, 0, 4, 5};

SettingsReadOutcome unreadable() {
  SettingsReadOutcome out;
  out.state = SettingsLoadState::unreadable;
  out.stored_document = SettingsValue::object();
  out.effective_document = fallback_settings_document();
  out.message = std::string(kSettingsUnreadableMessage);
  return out;
}

bool is_revision_id(const SettingsValue& value) {
  const std::string* s = value.as_string();
  if (!s || s->size() != 36) return false;
  for (std::size_t i = 0; i < s->size(); ++i) {
    char c = (*s)[i];
    bool dash_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_here ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The revision pair of one member, or nullopt when its value is not a revision identifier.
std::optional<LocalEditRevision> read_revision_pairs(const SettingsMember& member) {
  if (!is_revision_id(member.value)) return std::nullopt;
  return LocalEditRevision{member.name, *member.value.as_string()};
}

void remove_overlay_style_entries(std::vector<std::string>& keys) {
  std::erase(keys, std::string("overlayStyle"));
}

bool blank(std::string_view text) { return trim_white_space(text).empty(); }

// The data policy of an older file's privacy flags.
DataPolicy policy_from_privacy(bool privacy, bool locked) {
  DataPolicy policy;
  policy.processing = locked    ? DataPolicyProcessing::EnforcedLocal
                      : privacy ? DataPolicyProcessing::LocalPreference
                                : DataPolicyProcessing::None;
  policy.clipboard_access = !privacy && !locked;
  policy.clipboard_blocked_by_policy = locked;
  policy.field_learning_blocked_by_policy = locked;
  policy.diagnostics_blocked_by_policy = privacy && locked;
  if (privacy && locked) policy.maximum_retention_days = 30;
  if (privacy) policy.pending_retention_maximum_days = 30;
  return policy;
}

void set_both(SettingsValue& m, SettingsValue& s, std::string_view key, const SettingsValue& v) {
  codec::json_object_set(m, key, v);
  codec::json_object_set(s, key, v);
}

}  // namespace

std::string_view settings_load_state_name(SettingsLoadState state) {
  switch (state) {
    case SettingsLoadState::fresh: return "fresh";
    case SettingsLoadState::current: return "current";
    case SettingsLoadState::migrated: return "migrated";
    case SettingsLoadState::invalidFields: return "invalidFields";
    case SettingsLoadState::unreadable: return "unreadable";
    case SettingsLoadState::newerSchema: return "newerSchema";
  }
  return "unreadable";
}

bool settings_load_state_is_read_only(SettingsLoadState state) {
  return state == SettingsLoadState::unreadable || state == SettingsLoadState::newerSchema;
}

std::span<const std::string_view> retired_settings_keys() { return kRetiredKeys; }
std::span<const std::string_view> settings_backend_keys() { return kBackendKeys; }

bool is_retired_settings_key(std::string_view name) {
  return std::ranges::any_of(kRetiredKeys,
                             [&](std::string_view retired) { return ascii_iequals(name, retired); });
}

void remove_retired_members(SettingsObject& members) {
  std::erase_if(members, [](const SettingsMember& m) { return is_retired_settings_key(m.name); });
}

base::Result<std::vector<LocalEditRevision>> read_local_edit_revisions(const SettingsValue& stored) {
  std::vector<LocalEditRevision> pairs;
  const SettingsValue* member = codec::json_object_get(stored, "syncLocalEditRevisions");
  if (!member) return pairs;
  const SettingsObject* members = member->as_object();
  if (!members) {
    return base::fail("invalid_local_edit_revisions", "syncLocalEditRevisions is not an object");
  }
  for (const SettingsMember& m : *members) {
    std::optional<LocalEditRevision> pair = read_revision_pairs(m);
    if (!pair) {
      return base::fail("invalid_local_edit_revisions", "a value is not a revision identifier");
    }
    pairs.push_back(std::move(*pair));
  }
  return pairs;
}

void carry_backend_overrides(SettingsValue& stored, const SettingsValue& effective) {
  const SettingsValue* pin = codec::json_object_get(effective, "pinBackendOverrides");
  const bool pinned = pin && pin->as_bool() && *pin->as_bool();
  for (std::string_view key : kBackendKeys) {
    if (pinned) {
      const SettingsValue* value = codec::json_object_get(effective, key);
      codec::json_object_set(stored, key, value ? *value : SettingsValue::null());
    } else {
      codec::json_object_remove(stored, key);
    }
  }
}

void tidy_stored_document(SettingsValue& stored) {
  const SettingsValue* microphones = codec::json_object_get(stored, "microphones");
  if (microphones && microphones->kind() == SettingsKind::Object) {
    codec::json_object_remove(stored, "micPriority");
  }
  if (SettingsObject* members = stored.as_object()) remove_retired_members(*members);
}

SettingsReadOutcome read_settings_document(std::optional<std::string_view> bytes) {
  if (!bytes) {
    SettingsReadOutcome out;
    out.state = SettingsLoadState::fresh;
    out.stored_document = fresh_settings_document();
    out.effective_document = fresh_settings_document();
    return out;
  }
  if (bytes->size() > codec::kSettingsDocumentMaxBytes) return unreadable();
  auto parsed = codec::read_settings_json(*bytes);
  if (!parsed || parsed->kind() != SettingsKind::Object) return unreadable();
  SettingsValue file = std::move(*parsed);
  if (!check_settings_document_names(file)) return unreadable();
  const bool policy_missing = settings_json_lacks_policy_members(file);
  if (!read_local_edit_revisions(file)) return unreadable();

  std::int64_t version = 0;
  if (const SettingsValue* v = codec::json_object_get(file, "schemaVersion")) {
    std::optional<std::int64_t> n = codec::json_value_as_i64(*v);
    if (!n || *n < 0) return unreadable();
    version = *n;
  }
  if (version > kSettingsSchemaVersion) {
    NormalisedSettings n = normalise_settings_document(file);
    codec::json_object_set(n.document, "dataPolicy", data_policy_to_value(restrictive_data_policy()));
    SettingsReadOutcome out;
    out.state = SettingsLoadState::newerSchema;
    out.stored_document = std::move(file);
    out.effective_document = std::move(n.document);
    out.invalid_keys = std::move(n.invalid_keys);
    out.schema_version = version;
    out.message = std::string(kSettingsNewerSchemaMessage);
    return out;
  }

  NormalisedSettings normalised = normalise_settings_document(file);
  const SettingsValue* stored_cleanup = codec::json_object_get(file, "cleanupLevel");
  const std::string* cleanup_text = stored_cleanup ? stored_cleanup->as_string() : nullptr;
  const bool cleanup_mark = cleanup_text && (*cleanup_text == "polished" || *cleanup_text == "light");
  if (version >= 8 && !codec::json_object_has(file, "dataPolicy") && !policy_missing) {
    return unreadable();
  }
  const bool retired_present = std::ranges::any_of(
      *file.as_object(), [](const SettingsMember& m) { return is_retired_settings_key(m.name); });
  const bool old_language = codec::json_object_has(file, "dictationLanguage");

  std::vector<std::string> invalid = std::move(normalised.invalid_keys);
  auto with_invalid_state = [&](SettingsLoadState clean) {
    return invalid.empty() ? clean : SettingsLoadState::invalidFields;
  };

  if (version == kSettingsSchemaVersion && !policy_missing && !cleanup_mark && !retired_present &&
      !old_language) {
    SettingsReadOutcome out;
    out.state = with_invalid_state(SettingsLoadState::current);
    out.stored_document = std::move(file);
    out.effective_document = std::move(normalised.document);
    out.invalid_keys = std::move(invalid);
    out.schema_version = version;
    return out;
  }

  const SettingsValue& n_doc = normalised.document;
  SettingsValue m = n_doc;
  SettingsValue& s = file;

  if (policy_missing) set_both(m, s, "dataPolicy", data_policy_to_value(default_data_policy()));

  if (const SettingsValue* level = codec::json_object_get(m, "cleanupLevel");
      level && level->as_string()) {
    SettingsValue text = SettingsValue::string(std::string(normalise_cleanup_level(*level->as_string())));
    if (cleanup_mark) codec::json_object_set(s, "cleanupLevel", text);
    codec::json_object_set(m, "cleanupLevel", std::move(text));
  }

  if (version < 4) {
    const SettingsValue* enabled = codec::json_object_get(s, "overlayEnabled");
    const bool off = enabled && enabled->as_bool() && !*enabled->as_bool();
    const SettingsValue* style = codec::json_object_get(m, "overlayStyle");
    std::int64_t p = style ? codec::json_value_as_i64(*style).value_or(0) : 0;
    std::int64_t upgraded = off ? 4
                            : (p >= 0 && p < static_cast<std::int64_t>(kOverlayStyleUpgrade.size()))
                                ? kOverlayStyleUpgrade[static_cast<std::size_t>(p)]
                                : 0;
    set_both(m, s, "overlayStyle", SettingsValue::number(std::to_string(upgraded)));
    remove_overlay_style_entries(invalid);
  }

  if (version < 8 && !codec::json_object_has(s, "dataPolicy")) {
    std::optional<bool> privacy = codec::json_object_bool_ci(s, "privacyMode");
    std::optional<bool> locked = codec::json_object_bool_ci(s, "privacyModeLocked");
    if (!privacy || !locked) return unreadable();
    set_both(m, s, "dataPolicy", data_policy_to_value(policy_from_privacy(*privacy, *locked)));
    if (*privacy) {
      codec::json_object_set(m, "telemetryEnabled", SettingsValue::boolean(false));
      codec::json_object_set(m, "learnFromFieldEdits", SettingsValue::boolean(false));
    } else if (*locked) {
      codec::json_object_set(m, "learnFromFieldEdits", SettingsValue::boolean(false));
    }
  }

  if (old_language) {
    const SettingsValue* old = codec::json_object_get(s, "dictationLanguage");
    const std::string* old_text = old ? old->as_string() : nullptr;
    if (!codec::json_object_has(s, "dictationLanguages") && old_text && !blank(*old_text)) {
      SettingsValue languages = SettingsValue::string(std::string(trim_white_space(*old_text)));
      // The effective document holds only valid values, so an over-long old text is dropped.
      if (setting_value_is_valid(*settings_default_for_key("dictationLanguages"), languages)) {
        codec::json_object_set(m, "dictationLanguages", std::move(languages));
      }
    }
    codec::json_object_set(m, "dashboardLanguagePin", SettingsValue::null());
    if (const SettingsValue* tail = codec::json_object_get(m, "trailingCaptureMs");
        tail && codec::json_value_as_i64(*tail) == 0) {
      codec::json_object_set(m, "trailingCaptureMs", SettingsValue::number("250"));
    }
    codec::json_object_remove(s, "dictationLanguage");
  }

  if (version < kSettingsSchemaVersion) {
    for (std::string_view older : {"localSttMode", "localAsrMode"}) {
      const SettingsValue* mode = codec::json_object_get(s, older);
      if (!mode || mode->is_null()) continue;
      const std::string* text = mode->as_string();
      if (!text) return unreadable();
      if (ascii_iequals(*text, "fast")) {
        codec::json_object_set(m, "localSttModel", SettingsValue::string("whisper-base"));
      }
    }
    const SettingsValue* model = codec::json_object_get(m, "localSttModel");
    bool pinned = model && !model->is_null();
    if (!pinned) {
      pinned = std::ranges::any_of(kBackendKeys, [&](std::string_view key) {
        const SettingsValue* v = codec::json_object_get(s, key);
        const std::string* t = v ? v->as_string() : nullptr;
        return t && !blank(*t) && *t != "auto";
      });
    }
    codec::json_object_set(m, "pinBackendOverrides", SettingsValue::boolean(pinned));
  }

  for (const SettingDefault& row : settings_defaults()) {
    if (std::ranges::find(invalid, row.key) != invalid.end()) continue;
    const SettingsValue* migrated = codec::json_object_get(m, row.key);
    const SettingsValue* before = codec::json_object_get(n_doc, row.key);
    if (migrated && (!before || !(*migrated == *before))) codec::json_object_set(s, row.key, *migrated);
  }
  carry_backend_overrides(s, m);
  tidy_stored_document(s);
  codec::json_object_set(s, "schemaVersion",
                         SettingsValue::number(std::to_string(kSettingsSchemaVersion)));

  SettingsReadOutcome out;
  out.state = with_invalid_state(SettingsLoadState::migrated);
  out.stored_document = std::move(s);
  out.effective_document = std::move(m);
  out.invalid_keys = std::move(invalid);
  out.schema_version = version;
  out.write_back = true;
  return out;
}

}  // namespace zuvo::core::settings
