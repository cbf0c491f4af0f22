#include "core/settings/settings_document.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/number_text.h"
#include "core/settings/settings_text.h"

namespace zuvo::core::settings {
namespace {

using codec::SettingsKind;
using codec::SettingsMember;
using codec::SettingsObject;
using K = SettingValueKind;
using F = SettingDefaultForm;

constexpr std::size_t kTextMaxUnits = 4096;
constexpr std::size_t kStyleInstructionsMaxBytes = 4096;
constexpr std::size_t kBindingsMax = 16;
constexpr std::size_t kBindingLabelMaxUnits = 256;
constexpr std::size_t kPetPositionsMax = 32;
constexpr std::size_t kPetNameMaxUnits = 128;
constexpr std::size_t kMicrophonesMax = 64;
constexpr std::size_t kMicrophoneNameMaxUnits = 256;
constexpr std::size_t kPriorityMax = 64;

constexpr std::array<std::string_view, 3> kMinimalPlacement = {"top", "caret", "bottom"};
constexpr std::array<std::string_view, 4> kPetPlacement = {"top", "caret", "custom", "bottom"};
constexpr std::array<std::string_view, 6> kWhereZuvoAppears = {"top",  "pet",   "off",
                                                               "auto", "caret", "bottom"};
constexpr std::array<std::string_view, 3> kPillLiveWords = {"auto", "one", "off"};
constexpr std::array<std::string_view, 3> kAppearance = {"system", "light", "dark"};
constexpr std::array<std::string_view, 5> kAccent = {"heat", "iris", "ink", "ember", "ocean"};
constexpr std::array<std::string_view, 3> kMediaMode = {"lower", "pause", "off"};
constexpr std::array<std::string_view, 3> kCleanupLevel = {"light", "standard", "polished"};
constexpr std::array<std::string_view, 5> kWritingTone = {"neutral", "casual", "very_casual",
                                                          "formal", "excited"};
constexpr std::array<std::string_view, 4> kChineseScript = {"zh", "zh-Hans", "zh-Hant", ""};
constexpr std::array<std::string_view, 2> kMarkerStyle = {"bullet", "markdown"};
constexpr std::array<std::string_view, 3> kLocalMicMode = {"toggle", "hybrid", "pushToTalk"};
constexpr std::array<std::string_view, 2> kAskZuvoPlace = {"bottom", "top"};
constexpr std::array<std::string_view, 2> kAskZuvoVoiceMode = {"hold", "handsfree"};

constexpr std::array<std::string_view, 2> kMicrophoneModes = {"Automatic", "Custom"};
constexpr std::array<std::string_view, 4> kMicrophoneWarmth = {"Off", "Seconds30", "Minute",
                                                               "Selected"};

constexpr SettingDefault flag(std::string_view key, bool value) {
  return {.key = key, .kind = K::flag, .form = F::flag, .flag = value};
}
constexpr SettingDefault optional(std::string_view key, K kind) {
  return {.key = key, .kind = kind, .form = F::null};
}
constexpr SettingDefault integer(std::string_view key, K kind, std::int64_t value) {
  return {.key = key, .kind = kind, .form = F::integer, .integer = value};
}
constexpr SettingDefault text(std::string_view key, std::string_view value,
                              std::span<const std::string_view> allowed = {}) {
  return {.key = key, .kind = K::text, .form = F::text, .text = value, .allowed = allowed};
}

constexpr std::array<SettingDefault, kSettingsKeyCount> kDefaults = {{
    flag("smartCapitalize", true),
    flag("fuzzyDictionary", false),
    flag("soundsEnabled", true),
    flag("keepPetOnDesktop", false),
    integer("petSize", K::integer, 192),
    integer("lastNonPetOverlayStyle", K::integer, 1),
    {.key = "petPositions", .kind = K::pet_positions, .form = F::empty_object},
    integer("overlayStyle", K::integer, 0),
    text("minimalPlacement", "bottom", kMinimalPlacement),
    text("petPlacement", "custom", kPetPlacement),
    flag("showZuvoPet", false),
    text("whereZuvoAppears", "auto", kWhereZuvoAppears),
    text("pillLiveWords", "auto", kPillLiveWords),
    text("appearance", "system", kAppearance),
    text("accent", "heat", kAccent),
    optional("mediaPauseEnabled", K::optional_flag),
    text("dictationMediaMode", "pause", kMediaMode),
    flag("screenContextEnabled", true),
    flag("learnFromFieldEdits", false),
    flag("learnFromFixes", true),
    flag("tailTrim", true),
    flag("codingAppsEnabled", true),
    flag("phantomSuppression", true),
    flag("sttIdleUnload", false),
    text("dictationLanguages", "auto"),
    optional("dashboardLanguagePin", K::optional_text),
    optional("developerVisible", K::optional_flag),
    text("translateTarget", "off"),
    text("cleanupLevel", "standard", kCleanupLevel),
    text("writingTone", "neutral", kWritingTone),
    text("styleInstructions", ""),
    text("chineseScript", "", kChineseScript),
    text("markerStyle", "bullet", kMarkerStyle),
    text("cloudCleanupModel", "auto"),
    integer("cloudCleanupModelDefaultRevision", K::integer, 0),
    flag("autoSubmit", false),
    flag("pinBackendOverrides", false),
    flag("ignoreHardwareRecommendations", false),
    optional("localSttModel", K::optional_text),
    text("cloudSttBackend", ""),
    flag("modelSelectionMigrated", false),
    text("cleanupEngine", "auto"),
    text("translateEngine", "auto"),
    text("processingLocation", "local"),
    flag("telemetryEnabled", true),
    flag("productAnalyticsEnabled", true),
    text("dictationSocketOpenMode", "standby"),
    {.key = "dataPolicy", .kind = K::data_policy, .form = F::default_data_policy},
    optional("microphones", K::microphones),
    {.key = "micPriority", .kind = K::microphone_priority, .form = F::empty_array},
    integer("localHotkeyVk", K::unsigned_integer, 165),
    integer("localHotkeyModifiers", K::unsigned_integer, 0),
    text("localHotkeyLabel", "Right Alt"),
    text("localMicMode", "hybrid", kLocalMicMode),
    optional("localHotkeyBindings", K::shortcut_bindings),
    optional("quickInsertHotkeyBindings", K::shortcut_bindings),
    optional("askZuvoHotkeyBindings", K::shortcut_bindings),
    {.key = "askZuvoPlace", .kind = K::optional_text, .form = F::null, .allowed = kAskZuvoPlace},
    text("askZuvoVoiceMode", "hold", kAskZuvoVoiceMode),
    optional("clearDictationHotkeyBindings", K::shortcut_bindings),
    integer("retentionDays", K::unsigned_integer, 0),
    flag("agentUsedOnThisPC", false),
    flag("computerControl", false),
    integer("trailingCaptureMs", K::integer, 250),
    integer("quickInsertHotkeyVk", K::unsigned_integer, 86),
    integer("quickInsertHotkeyModifiers", K::unsigned_integer, 3),
    text("quickInsertHotkeyLabel", "Ctrl+Alt+V"),
    integer("readAloudHotkeyVk", K::unsigned_integer, 82),
    integer("readAloudHotkeyModifiers", K::unsigned_integer, 6),
    text("readAloudShortcutLabel", "Ctrl+Shift+R"),
    text("readAloudVoice", "Adrian"),
    text("readAloudLanguage", "en"),
    {.key = "readAloudSpeed", .kind = K::number, .form = F::floating, .floating = 1.0},
    flag("meetingRemindersEnabled", false),
    flag("meetingAutoRecordEnabled", false),
    flag("meetingAutoRecordZoom", false),
    flag("meetingAutoRecordTeams", false),
    flag("hasSeenOnboarding", false),
    optional("onboardingStep", K::optional_text),
    optional("onboardingLanguages", K::optional_text_list),
    flag("onboardingLanguageAutomatic", false),
    flag("earlyAccessNoticeSeen", false),
    flag("commandEnabled", false),
    text("commandTriggerWord", ""),
}};

constexpr std::array<std::string_view, 10> kDeveloperBuildKeys = {
    "localSttModel",     "cloudSttBackend",     "cleanupEngine",    "translateEngine",
    "cloudCleanupModel", "ignoreHardwareRecommendations",           "pinBackendOverrides",
    "developerVisible",  "commandEnabled",      "commandTriggerWord"};

bool has_fraction_or_exponent(std::string_view text) {
  return text.find_first_of(".eE") != std::string_view::npos;
}

// A Number written as an integer, read as signed 64 bits.
std::optional<std::int64_t> integer_of(const SettingsValue& value) {
  const std::string* text = value.number_text();
  if (!text || has_fraction_or_exponent(*text)) return std::nullopt;
  return codec::json_value_as_i64(value);
}

bool finite_number(const SettingsValue& value) {
  const std::string* text = value.number_text();
  if (!text) return false;
  std::optional<double> x = codec::json_number_as_f64(*text);
  return x && std::isfinite(*x);
}

bool text_within(const SettingsValue& value, std::size_t max_units) {
  const std::string* s = value.as_string();
  return s && utf16_length(*s) <= max_units;
}

// Sub-records take the last member of a name.
const SettingsValue* last_member(const SettingsObject& members, std::string_view name) {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->name == name) return &it->value;
  }
  return nullptr;
}

bool integer_rule(std::string_view key, const SettingsValue& value) {
  std::optional<std::int64_t> n = integer_of(value);
  if (!n || *n < std::numeric_limits<std::int32_t>::min() ||
      *n > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  if (key == "petSize") return *n == 128 || *n == 192 || *n == 256;
  if (key == "overlayStyle") return *n == 0 || *n == 1 || *n == 2 || *n == 4 || *n == 5;
  if (key == "trailingCaptureMs") return *n >= 0 && *n <= 1000;
  if (key == "lastNonPetOverlayStyle") return *n >= 0 && *n <= 3;
  return *n >= 0;
}

bool unsigned_rule(std::string_view key, const SettingsValue& value) {
  const std::string* text = value.number_text();
  if (!text || has_fraction_or_exponent(*text)) return false;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (n >= 4'294'967'296ULL) return false;
  if (key.ends_with("Vk")) return n <= 255;
  if (key.ends_with("Modifiers")) return n <= 15;
  return true;
}

bool text_rule(const SettingDefault& row, const SettingsValue& value) {
  if (!text_within(value, kTextMaxUnits)) return false;
  const std::string& s = *value.as_string();
  if (row.key == "styleInstructions" && s.size() > kStyleInstructionsMaxBytes) return false;
  if (row.allowed.empty()) return true;
  for (std::string_view allowed : row.allowed) {
    if (s == allowed) return true;
  }
  return false;
}

bool binding_ok(const SettingsValue& binding) {
  const SettingsObject* members = binding.as_object();
  if (!members) return false;
  if (const SettingsValue* vk = last_member(*members, "vk")) {
    std::optional<std::int64_t> n = integer_of(*vk);
    if (!n || *n < 0 || *n > 255) return false;
  }
  if (const SettingsValue* sides = last_member(*members, "sides")) {
    std::optional<std::int64_t> n = integer_of(*sides);
    if (!n || *n < 0 || *n > 65535) return false;
  }
  if (const SettingsValue* label = last_member(*members, "label")) {
    if (!text_within(*label, kBindingLabelMaxUnits)) return false;
  }
  return true;
}

bool pet_positions_ok(const SettingsValue& value) {
  const SettingsObject* members = value.as_object();
  if (!members || members->size() > kPetPositionsMax) return false;
  for (const SettingsMember& pet : *members) {
    if (utf16_length(pet.name) > kPetNameMaxUnits) return false;
    const SettingsObject* position = pet.value.as_object();
    if (!position) return false;
    for (std::string_view axis : {"x", "y"}) {
      const SettingsValue* v = last_member(*position, axis);
      if (v && !finite_number(*v)) return false;
    }
  }
  return true;
}

bool ranged_integer(const SettingsValue& value, std::int64_t low, std::int64_t high) {
  std::optional<std::int64_t> n = integer_of(value);
  return n && *n >= low && *n <= high;
}

bool device_ok(const SettingsValue& device) {
  const SettingsObject* members = device.as_object();
  if (!members) return false;
  if (const SettingsValue* name = last_member(*members, "name");
      name && !text_within(*name, kMicrophoneNameMaxUnits)) {
    return false;
  }
  if (!codec::json_enum_member_ok(last_member(*members, "warmth"), kMicrophoneWarmth)) return false;
  if (const SettingsValue* known = last_member(*members, "knownChannels");
      known && !ranged_integer(*known, 0, 64)) {
    return false;
  }
  if (const SettingsValue* channel = last_member(*members, "channel");
      channel && !channel->is_null() && !ranged_integer(*channel, 0, 63)) {
    return false;
  }
  return true;
}

bool microphones_ok(const SettingsValue& value) {
  const SettingsObject* members = value.as_object();
  if (!members) return false;
  if (!codec::json_enum_member_ok(last_member(*members, "mode"), kMicrophoneModes)) return false;
  if (const SettingsValue* warmth = last_member(*members, "migratedWarmth");
      warmth && !warmth->as_bool()) {
    return false;
  }
  const SettingsValue* order = last_member(*members, "order");
  const SettingsValue* devices = last_member(*members, "devices");
  if (order) {
    const codec::SettingsArray* entries = order->as_array();
    if (!entries) return false;
    for (const SettingsValue& entry : *entries) {
      if (!entry.as_string()) return false;
    }
  }
  const SettingsObject* device_members = devices ? devices->as_object() : nullptr;
  if (devices && !device_members) return false;
  if (order && order->as_array()->size() > kMicrophonesMax) return false;
  if (device_members && device_members->size() > kMicrophonesMax) return false;
  if (order) {
    std::vector<std::string> seen;
    for (const SettingsValue& entry : *order->as_array()) {
      const std::string& name = *entry.as_string();
      for (const std::string& earlier : seen) {
        if (earlier == name) return false;
      }
      seen.push_back(name);
      if (utf16_length(name) > kTextMaxUnits || !device_members) return false;
      bool found = false;
      for (const SettingsMember& d : *device_members) found = found || d.name == name;
      if (!found) return false;
    }
  }
  if (device_members) {
    for (const SettingsMember& d : *device_members) {
      if (utf16_length(d.name) > kTextMaxUnits || !device_ok(d.value)) return false;
    }
  }
  return true;
}

bool priority_entry_ok(const SettingsValue& entry) {
  const SettingsObject* members = entry.as_object();
  if (!members) return false;
  if (const SettingsValue* id = last_member(*members, "id");
      id && !id->is_null() && !text_within(*id, kTextMaxUnits)) {
    return false;
  }
  if (const SettingsValue* name = last_member(*members, "name");
      name && !text_within(*name, kMicrophoneNameMaxUnits)) {
    return false;
  }
  if (const SettingsValue* warm = last_member(*members, "keepWarm"); warm && !warm->as_bool()) {
    return false;
  }
  return true;
}

template <class Pred>
bool array_of(const SettingsValue& value, std::size_t max, Pred pred) {
  const codec::SettingsArray* elements = value.as_array();
  if (!elements || elements->size() > max) return false;
  for (const SettingsValue& element : *elements) {
    if (!pred(element)) return false;
  }
  return true;
}

bool null_allowed(SettingValueKind kind) {
  return kind == K::optional_flag || kind == K::optional_text || kind == K::optional_text_list ||
         kind == K::shortcut_bindings || kind == K::microphones;
}

SettingsValue defaults_document() {
  SettingsObject members;
  members.reserve(kSettingsKeyCount);
  for (const SettingDefault& row : kDefaults) {
    members.push_back({std::string(row.key), settings_default_value(row)});
  }
  return SettingsValue::object(std::move(members));
}

// The value that replaces an invalid stored one.
SettingsValue replacement_for(const SettingDefault& row) {
  if (row.key == "productAnalyticsEnabled") return SettingsValue::boolean(false);
  if (row.key == "cleanupLevel") return SettingsValue::string("standard");
  if (row.key == "dataPolicy") return data_policy_to_value(restrictive_data_policy());
  return settings_default_value(row);
}

}  // namespace

std::span<const SettingDefault> settings_defaults() { return kDefaults; }

const SettingDefault* settings_default_for_key(std::string_view key) {
  for (const SettingDefault& row : kDefaults) {
    if (row.key.size() == key.size() && row.key == key) return &row;
  }
  return nullptr;
}

SettingsValue settings_default_value(const SettingDefault& row) {
  switch (row.form) {
    case F::null: return SettingsValue::null();
    case F::flag: return SettingsValue::boolean(row.flag);
    case F::integer: return SettingsValue::number(codec::json_number_text_from_i64(row.integer));
    case F::floating: return SettingsValue::number(codec::json_number_text_from_f64(row.floating));
    case F::text: return SettingsValue::string(std::string(row.text));
    case F::empty_object: return SettingsValue::object();
    case F::empty_array: return SettingsValue::array();
    case F::default_data_policy: return data_policy_to_value(default_data_policy());
  }
  return SettingsValue::null();
}

bool setting_value_is_valid(const SettingDefault& row, const SettingsValue& value) {
  if (value.is_null()) return null_allowed(row.kind);
  switch (row.kind) {
    case K::flag:
    case K::optional_flag: return value.as_bool() != nullptr;
    case K::integer: return integer_rule(row.key, value);
    case K::unsigned_integer: return unsigned_rule(row.key, value);
    case K::number: return finite_number(value);
    case K::text:
    case K::optional_text: return text_rule(row, value);
    case K::optional_text_list:
      return array_of(value, std::numeric_limits<std::size_t>::max(),
                      [](const SettingsValue& e) { return e.as_string() != nullptr; });
    case K::shortcut_bindings: return array_of(value, kBindingsMax, binding_ok);
    case K::pet_positions: return pet_positions_ok(value);
    case K::microphones: return microphones_ok(value);
    case K::microphone_priority: return array_of(value, kPriorityMax, priority_entry_ok);
    case K::data_policy: return data_policy_from_value(value).has_value();
  }
  return false;
}

NormalisedSettings normalise_settings_document(const SettingsValue& stored) {
  const SettingsObject* members = stored.as_object();
  if (!members || members->empty()) return {defaults_document(), {}};
  NormalisedSettings out;
  SettingsObject effective;
  effective.reserve(kSettingsKeyCount);
  for (const SettingDefault& row : kDefaults) {
    const SettingsValue* value = codec::json_object_get(stored, row.key);
    SettingsValue chosen;
    if (!value) {
      chosen = settings_default_value(row);
    } else if (setting_value_is_valid(row, *value)) {
      chosen = *value;
      if (row.key == "cleanupLevel") {
        chosen = SettingsValue::string(std::string(normalise_cleanup_level(*value->as_string())));
      }
    } else {
      out.invalid_keys.emplace_back(row.key);
      chosen = replacement_for(row);
    }
    effective.push_back({std::string(row.key), std::move(chosen)});
  }
  out.document = SettingsValue::object(std::move(effective));
  return out;
}

SettingsValue fresh_settings_document() {
  SettingsValue document = defaults_document();
  codec::json_object_set(document, "cloudCleanupModelDefaultRevision", SettingsValue::number("2"));
  return document;
}

SettingsValue fallback_settings_document() {
  SettingsValue document = defaults_document();
  codec::json_object_set(document, "dataPolicy", data_policy_to_value(restrictive_data_policy()));
  codec::json_object_set(document, "productAnalyticsEnabled", SettingsValue::boolean(false));
  return document;
}

std::string_view normalise_cleanup_level(std::optional<std::string_view> level) {
  if (level) {
    for (std::string_view known : {"standard", "polished", "light"}) {
      if (*level == known) return known;
    }
  }
  return "standard";
}

std::string_view normalise_appearance(std::optional<std::string_view> appearance) {
  if (appearance) {
    std::string word = unicode_lower(trim_white_space(*appearance));
    if (word == "dark") return "dark";
    if (word == "light") return "light";
  }
  return "system";
}

bool is_developer_build_key(std::string_view key) {
  for (std::string_view k : kDeveloperBuildKeys) {
    if (k == key) return true;
  }
  return false;
}

std::optional<DataPolicy> apply_policy_locks(SettingsValue& document) {
  const SettingsValue* member = codec::json_object_get(document, "dataPolicy");
  if (!member) return std::nullopt;
  auto policy = data_policy_from_value(*member);
  if (!policy) return std::nullopt;
  if (policy->diagnostics_blocked_by_policy) {
    codec::json_object_set(document, "telemetryEnabled", SettingsValue::boolean(false));
  }
  if (policy->field_learning_blocked_by_policy) {
    codec::json_object_set(document, "learnFromFieldEdits", SettingsValue::boolean(false));
  }
  return *policy;
}

std::uint8_t stored_product_analytics_choice(std::string_view bytes) {
  auto document = codec::read_settings_json(bytes);
  if (!document) return 2;
  const SettingsValue* member = codec::json_object_get(*document, "productAnalyticsEnabled");
  if (!member) return 1;
  const bool* flag = member->as_bool();
  if (!flag) return 2;
  return *flag ? 1 : 0;
}

}  // namespace zuvo::core::settings
