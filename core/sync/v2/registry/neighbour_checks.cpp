#include "core/sync/v2/registry/neighbour_checks.h"

#include <array>
#include <initializer_list>
#include <span>

#include "base/codec/json_error.h"
#include "base/time.h"
#include "base/uuid.h"

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;
namespace msg = base::codec::msg;

std::string found(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return msg::found_bool(v.get<bool>());
    case json::value_t::string: return msg::found_string(v.get_ref<const std::string&>());
    case json::value_t::number_unsigned: return msg::found_unsigned(v.get<std::uint64_t>());
    case json::value_t::number_integer: return msg::found_signed(v.get<std::int64_t>());
    case json::value_t::number_float: return msg::found_float(v.get<double>());
    case json::value_t::array: return "sequence";
    default: return "map";
  }
}

// The object's members by name, each required; the first missing one is the error.
std::optional<std::string> require(const json& value, std::string_view record,
                                   std::initializer_list<const char*> names) {
  if (!value.is_object()) return msg::invalid_type(found(value), "struct " + std::string(record));
  for (const char* name : names)
    if (!value.contains(name)) return msg::missing_field(name);
  return std::nullopt;
}

Decoded<std::string> text_member(const json& object, const char* name) {
  const json& v = object.at(name);
  if (!v.is_string()) return std::unexpected(msg::invalid_type(found(v), "a string"));
  return v.get<std::string>();
}

SyncError code(std::string_view text) { return SyncError::schema(std::string(text)); }

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Name_PublisherId: a 3 to 50 character name of letters, digits, "." and "-", then "_" and a
// 13-character publisher id in the package base32 alphabet.
bool is_package_family_name(std::string_view text) {
  const auto underscore = text.rfind('_');
  if (underscore == std::string_view::npos) return false;
  const auto name = text.substr(0, underscore), publisher = text.substr(underscore + 1);
  if (name.size() < 3 || name.size() > 50 || publisher.size() != 13) return false;
  for (char c : name)
    if (!(is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '.' || c == '-')) return false;
  for (char c : publisher) {
    const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!is_lower_alnum(l) || l == 'i' || l == 'l' || l == 'o' || l == 'u') return false;
  }
  return true;
}

}  // namespace

Decoded<Contribution> contribution_from_json(const json& value) {
  if (auto e = require(value, "Contribution",
                       {"id", "logical_capture_id", "scope", "schema", "text_basis", "kind", "designated_finalizer",
                        "producer", "occurred_at", "capture_timezone", "clock_uncertain", "target", "word_units",
                        "grapheme_characters", "duration_ms"}))
    return std::unexpected(*e);
  auto id = text_member(value, "id");
  if (!id) return std::unexpected(id.error());
  return Contribution{*id, value};
}

Decoded<AssetRecord> asset_record_from_json(const json& value) {
  if (auto e = require(value, "AssetRecord", {"profile", "scope", "manifest_sha256"})) return std::unexpected(*e);
  const json& scope = value.at("scope");
  if (auto e = require(scope, "AssetScope", {"binding", "collection_epoch", "generation", "key_epoch", "asset_id"}))
    return std::unexpected(*e);
  auto generation = counter_from_json_value(scope.at("generation"));
  if (!generation) return std::unexpected(generation.error().message);
  auto profile = text_member(value, "profile");
  if (!profile) return std::unexpected(profile.error());
  auto digest = text_member(value, "manifest_sha256");
  if (!digest) return std::unexpected(digest.error());
  return AssetRecord{*profile, AssetScope{*generation, scope}, *digest};
}

Decoded<E2eeRecord> e2ee_record_from_json(const json& value) {
  static constexpr std::array<std::string_view, 4> kNames = {"state", "revision", "changed_at", "by_device"};
  if (auto e = require(value, "E2eeRecord", {"state", "revision", "changed_at", "by_device"})) return std::unexpected(*e);
  for (const auto& [name, _] : value.items())
    if (name != "state" && name != "revision" && name != "changed_at" && name != "by_device")
      return std::unexpected(msg::unknown_field(name, kNames));
  E2eeRecord record;
  auto state = text_member(value, "state");
  if (!state) return std::unexpected(state.error());
  if (*state != "on" && *state != "off") {
    static constexpr std::array<std::string_view, 2> kStates = {"on", "off"};
    return std::unexpected(msg::unknown_variant(*state, kStates));
  }
  auto revision = counter_from_json_value(value.at("revision"));
  if (!revision) return std::unexpected(revision.error().message);
  auto changed_at = text_member(value, "changed_at");
  if (!changed_at) return std::unexpected(changed_at.error());
  auto by_device = text_member(value, "by_device");
  if (!by_device) return std::unexpected(by_device.error());
  return E2eeRecord{*state, *revision, *changed_at, *by_device};
}

Decoded<DesiredProfile> desired_profile_from_json(const json& value) {
  if (auto e = require(value, "DesiredProfile", {"schemaVersion", "deviceId", "revision", "settings"}))
    return std::unexpected(*e);
  return DesiredProfile{value.at("schemaVersion"), value.at("deviceId"), value.at("revision"), value.at("settings")};
}

Decoded<ObservedProfile> observed_profile_from_json(const json& value) {
  if (value.is_array()) {
    if (value.size() != 3) return std::unexpected(msg::invalid_length(value.size(), "struct ObservedProfile with 3 elements"));
    return ObservedProfile{value[0], value[1], value[2]};
  }
  if (auto e = require(value, "ObservedProfile", {"schemaVersion", "deviceId", "readback"})) return std::unexpected(*e);
  return ObservedProfile{value.at("schemaVersion"), value.at("deviceId"), value.at("readback")};
}

Decoded<CaptureDevice> capture_device_from_json(const json& value) {
  if (auto e = require(value, "CaptureDevice", {"platform", "device_id", "name"})) return std::unexpected(*e);
  CaptureDevice device;
  for (auto [name, out] : {std::pair{"platform", &device.platform}, std::pair{"device_id", &device.device_id},
                           std::pair{"name", &device.name}}) {
    auto text = text_member(value, name);
    if (!text) return std::unexpected(text.error());
    *out = *text;
  }
  return device;
}

Decoded<Target> target_from_json(const json& value) {
  if (auto e = require(value, "Target", {"kind"})) return std::unexpected(*e);
  auto kind = text_member(value, "kind");
  if (!kind) return std::unexpected(kind.error());
  Target target;
  target.kind = *kind;
  std::vector<std::pair<const char*, std::string*>> members;
  if (*kind == "platform_app") {
    members = {{"platform", &target.platform}, {"identity", &target.identity},
               {"identity_strength", &target.identity_strength}};
  } else if (*kind == "website_rule") {
    members = {{"rule_id", &target.rule_id}};
  } else if (*kind == "website") {
    members = {{"site", &target.site}};
  } else {
    static constexpr std::array<std::string_view, 3> kKinds = {"platform_app", "website_rule", "website"};
    return std::unexpected(msg::unknown_variant(*kind, kKinds));
  }
  for (auto [name, out] : members) {
    if (!value.contains(name)) return std::unexpected(msg::missing_field(name));
    auto text = text_member(value, name);
    if (!text) return std::unexpected(text.error());
    *out = *text;
  }
  return target;
}

json target_to_json(const Target& target) {
  json out = {{"kind", target.kind}};
  if (target.kind == "platform_app") {
    out["platform"] = target.platform;
    out["identity"] = target.identity;
    out["identity_strength"] = target.identity_strength;
  } else if (target.kind == "website_rule") {
    out["rule_id"] = target.rule_id;
  } else {
    out["site"] = target.site;
  }
  return out;
}

Decoded<Selector> selector_from_json(const json& value) {
  if (!value.is_object()) return std::unexpected(msg::invalid_type(found(value), "internally tagged enum Selector"));
  auto tag = value.find("kind");
  if (tag == value.end()) return std::unexpected(msg::missing_field("kind"));
  if (!tag->is_string()) return std::unexpected(msg::invalid_type(found(*tag), "a string"));
  const auto kind = tag->get<std::string>();
  static constexpr std::array<const char*, 8> kWebsite = {"version", "host",  "scope",     "scheme",
                                                          "port",    "include_subdomains", "path_mode", "path"};
  static constexpr std::array<const char*, 4> kPlatformApp = {"version", "platform", "identity", "identity_strength"};
  std::span<const char* const> names;
  if (kind == "website") {
    names = kWebsite;
  } else if (kind == "platform_app") {
    names = kPlatformApp;
  } else {
    static constexpr std::array<std::string_view, 2> kKinds = {"website", "platform_app"};
    return std::unexpected(msg::unknown_variant(kind, kKinds));
  }
  Selector selector{kind, json::object()};
  for (const char* name : names) {
    if (!value.contains(name)) return std::unexpected(msg::missing_field(name));
    selector.members[name] = value.at(name);
  }
  return selector;
}

SyncResult<Selector> validate_profile_selector(const Selector& selector) {
  if (selector.kind == "platform_app") {
    const json& identity = selector.members.at("identity");
    if (!identity.is_string() || identity.get_ref<const std::string&>().empty())
      return std::unexpected(code("invalid_exact_app_selector"));
    return selector;
  }
  const json& host = selector.members.at("host");
  if (!host.is_string() || !is_valid_host_name(host.get_ref<const std::string&>()))
    return std::unexpected(code("invalid_selector_host"));
  return selector;
}

json selector_to_json(const Selector& selector) {
  json out = selector.members;
  out["kind"] = selector.kind;
  return out;
}

SyncStatus check_app_entry_mutation(const Mutation&) { return std::unexpected(code("invalid_history_app_entry")); }
SyncStatus check_delivery_observation_mutation(const Mutation&) {
  return std::unexpected(code("delivery_observation_required"));
}
SyncStatus check_meetings_mutation(const Mutation&) { return std::unexpected(code("invalid_meeting_collection")); }
SyncStatus check_legacy_statistics_archive(const Mutation&) {
  return std::unexpected(code("legacy_statistics_identity"));
}

std::optional<std::string> check_contribution(const Contribution&) { return std::nullopt; }

SyncStatus check_e2ee_record(const E2eeRecord& record) {
  if (record.revision.value() == 0 || !base::parse_rfc3339(record.changed_at))
    return std::unexpected(code("invalid_e2ee_record"));
  auto device = base::Uuid::parse(record.by_device);
  if (!device || device->to_string() != record.by_device) return std::unexpected(code("noncanonical_enrollment_uuid"));
  return {};
}

SyncStatus check_desired_profile(const DesiredProfile&) { return {}; }
SyncStatus check_observed_profile(const ObservedProfile&) { return {}; }
SyncStatus check_capture_device(const CaptureDevice&) { return {}; }

SyncStatus validate_sha256_hex(std::string_view text) {
  bool ok = text.size() == 64;
  for (char c : text) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!ok) return std::unexpected(code("invalid SHA256/HMAC digest"));
  return {};
}

bool is_source_app_target(const Target& target) {
  if (target.kind != "platform_app") return false;
  const auto& id = target.identity;
  if (id.empty() || id.size() > 1024) return false;
  for (unsigned char c : id)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  const auto& p = target.platform;
  const auto& s = target.identity_strength;
  if ((p == "ios" || p == "macos") && s == "bundle") return true;
  if (p == "android" && s == "package") return true;
  if (p == "windows" && s == "package") {
    auto normal = metric_lookup_binding(target);
    return normal.has_value();
  }
  return p == "windows" && (s == "publisher_exe" || s == "basename");
}

SyncResult<Target> metric_lookup_binding(const Target& target) {
  Target normal = target;
  if (target.platform == "windows" && target.identity_strength == "package") {
    std::string id = target.identity;
    for (char& c : id)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (id.starts_with("package:")) id.erase(0, 8);
    if (!is_package_family_name(id)) return std::unexpected(code("invalid_metric_target"));
    normal.identity = id;
  }
  return normal;
}

bool is_valid_host_name(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  while (true) {
    const auto dot = text.find('.');
    const auto label = text.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace zuvo::core::sync::v2::registry
