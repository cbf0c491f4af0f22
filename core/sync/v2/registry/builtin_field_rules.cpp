#include "core/sync/v2/registry/builtin_field_rules.h"

#include <functional>
#include <string_view>

#include "base/time.h"
#include "base/uuid.h"
#include "core/sync/v2/registry/neighbour_checks.h"
#include "core/sync/v2/registry/wire_constraints.h"

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;

struct SchemaRule {
  std::string_view collections[2];
  std::string_view field;
  std::string_view type;
  const char* constraints;  // JSON text
};

// Built-in schemas of the fields that are not settings.
constexpr SchemaRule kSchemaRules[] = {
    {{"history", "favorites"}, "text", "string", R"({"maximumUTF8Bytes": 262144})"},
    {{"history", "favorites"}, "title", "string", R"({"maximumUTF8Bytes": 256})"},
    {{"history", "favorites"}, "language", "string", R"({"maximumUTF8Bytes": 64})"},
    {{"history", "favorites"}, "schemaVersion", "integer", R"({"enum": [1]})"},
    {{"history"}, "source", "string", R"({"enum": ["direct", "relay", "mobile", "import", "legacy"]})"},
    {{"history"}, "originalText", "string", R"({"maximumUTF8Bytes": 262144})"},
    {{"rules"}, "styleId", "string", R"({"maximumUTF8Bytes": 128})"},
    {{"rules"}, "priority", "integer", R"({"minimum": -1000000, "maximum": 1000000})"},
    {{"rules"}, "processingLocation", "string", R"({"enum": ["local", "online", "online_preferred"]})"},
    {{"rules"}, "writingDestination", "string", R"({"enum": ["general", "document", "email", "chat", "ai_prompt"]})"},
    {{"rules", "styles"}, "translateTarget", "string", R"({"maximumUTF8Bytes": 64})"},
    {{"rules", "styles"}, "language", "string", R"({"maximumUTF8Bytes": 64})"},
    {{"rules", "styles"}, "cleanupLevel", "string", R"({"enum": ["light", "standard", "polished"]})"},
    {{"styles"}, "name", "string", R"({"maximumUTF8Bytes": 256})"},
    {{"styles"}, "instructions", "string", R"({"maximumUTF8Bytes": 65536})"},
    {{"styles"}, "schemaVersion", "integer", R"({"enum": [1]})"},
    {{"phrases"}, "name", "string", R"({"maximumUTF8Bytes": 256})"},
    {{"phrases"}, "folder", "string", R"({"maximumUTF8Bytes": 256})"},
    {{"phrases"}, "text", "string", R"({"maximumUTF8Bytes": 65536})"},
    {{"vocabulary"}, "kind", "string", R"({"enum": ["term", "correction", "snippet", "filler", "pack"]})"},
    {{"vocabulary"}, "text", "string", R"({"maximumUTF8Bytes": 65536})"},
    {{"vocabulary"}, "replacement", "string", R"({"maximumUTF8Bytes": 65536})"},
    {{"vocabulary"}, "packId", "catalog-id", R"({"maximumUTF8Bytes": 256})"},
    {{"vocabulary"}, "enabled", "boolean", "null"},
};

using RecordRule = SyncStatus (*)(const Mutation&, const SemanticField&);

SyncError code(std::string_view text) { return SyncError::schema(std::string(text)); }
SyncStatus refuse(std::string_view text) { return std::unexpected(code(text)); }

bool is_string_in(const json& v, std::initializer_list<std::string_view> options) {
  if (!v.is_string()) return false;
  for (auto o : options)
    if (v.get_ref<const std::string&>() == o) return true;
  return false;
}

SyncStatus usage_fact(const Mutation& m, const SemanticField& f) {
  if (m.kind != MutationKind::create || f.value.inherited()) return refuse("immutable_contribution");
  auto contribution = contribution_from_json(f.value.value());
  if (!contribution) return refuse(contribution.error());
  if (auto failure = check_contribution(*contribution)) return refuse(*failure);
  if (contribution->id != m.entity) return refuse("invalid_contribution_identity");
  return {};
}

SyncStatus usage_legacy_archive(const Mutation& m, const SemanticField&) { return check_legacy_statistics_archive(m); }

SyncStatus assets_record(const Mutation& m, const SemanticField& f) {
  if (f.value.inherited()) return refuse("asset_manifest_invalid");
  auto record = asset_record_from_json(f.value.value());
  if (!record) return refuse(record.error());
  if (record->profile != "zuvo-account-asset-1" || record->scope.generation != m.generation)
    return refuse("asset_manifest_invalid");
  return validate_sha256_hex(record->manifest_sha256);
}

SyncStatus account_e2ee(const Mutation& m, const SemanticField& f) {
  if (m.entity != "account:e2ee") return refuse("invalid_e2ee_record");
  if (f.value.inherited()) return {};
  auto record = e2ee_record_from_json(f.value.value());
  if (!record) return refuse("invalid_e2ee_record");
  return check_e2ee_record(*record);
}

SyncStatus desired_profile(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  auto profile = desired_profile_from_json(f.value.value());
  if (!profile) return refuse(profile.error());
  return check_desired_profile(*profile);
}

SyncStatus observed_profile(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  auto profile = observed_profile_from_json(f.value.value());
  if (!profile) return refuse(profile.error());
  return check_observed_profile(*profile);
}

SyncStatus capture_device(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  auto device = capture_device_from_json(f.value.value());
  if (!device) return refuse("invalid_capture_device");
  return check_capture_device(*device);
}

SyncStatus source_app(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  auto target = target_from_json(f.value.value());
  if (!target || !is_source_app_target(*target)) return refuse("invalid_source_app");
  auto normal = metric_lookup_binding(*target);
  if (!normal || target_to_json(*normal) != f.value.value()) return refuse("invalid_source_app");
  return {};
}

SyncStatus website(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  const json& v = f.value.value();
  if (!v.is_string() || !is_valid_host_name(v.get_ref<const std::string&>())) return refuse("invalid_website");
  return {};
}

SyncStatus occurred_at(const Mutation&, const SemanticField& f) {
  if (f.value.inherited() || !f.value.value().is_string() ||
      !base::parse_rfc3339(f.value.value().get_ref<const std::string&>()))
    return refuse("invalid_occurrence_time");
  return {};
}

SyncStatus logical_capture_id(const Mutation&, const SemanticField& f) {
  if (f.value.inherited() || !f.value.value().is_string()) return refuse("invalid_capture_identity");
  const auto& text = f.value.value().get_ref<const std::string&>();
  auto uuid = base::Uuid::parse(text);
  if (!uuid || uuid->to_string() != text) return refuse("invalid_capture_identity");
  return {};
}

SyncStatus formatting(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  if (!is_valid_style_formatting(f.value.value())) return refuse("invalid_style_formatting");
  return {};
}

// Decodes, validates and requires the stored value to be the selector's normal form.
SyncResult<Selector> normal_selector(const json& value) {
  auto selector = selector_from_json(value);
  if (!selector) return std::unexpected(code(selector.error()));
  return validate_profile_selector(*selector);
}

SyncStatus rules_selector(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  auto selector = normal_selector(f.value.value());
  if (!selector) return std::unexpected(selector.error());
  if (selector_to_json(*selector) != f.value.value()) return refuse("selector_requires_normalization");
  return {};
}

SyncStatus phrase_windows_scope(const Mutation&, const SemanticField& f) {
  if (f.value.inherited()) return {};
  auto decoded = selector_from_json(f.value.value());
  if (!decoded) return refuse(decoded.error());
  if (decoded->kind != "platform_app" || decoded->members.at("platform") != "windows")
    return refuse("invalid_phrase_exact_windows_scope");
  auto selector = validate_profile_selector(*decoded);
  if (!selector) return std::unexpected(selector.error());
  if (selector_to_json(*selector) != f.value.value()) return refuse("invalid_phrase_exact_windows_scope");
  return {};
}

struct RecordRuleRow {
  std::string_view collections[2];
  std::string_view field;
  RecordRule rule;
};

constexpr RecordRuleRow kRecordRules[] = {
    {{"usage"}, "fact", usage_fact},
    {{"usage"}, "legacyArchive", usage_legacy_archive},
    {{"assets"}, "record", assets_record},
    {{"preferences"}, "account.e2ee", account_e2ee},
    {{"device_profiles"}, "desired", desired_profile},
    {{"device_profiles"}, "observed", observed_profile},
    {{"history"}, "captureDevice", capture_device},
    {{"history"}, "sourceApp", source_app},
    {{"history"}, "website", website},
    {{"history", "favorites"}, "occurredAt", occurred_at},
    {{"history", "favorites"}, "logicalCaptureId", logical_capture_id},
    {{"styles"}, "formatting", formatting},
    {{"rules"}, "selector", rules_selector},
    {{"phrases"}, "platform.windows.appScope", phrase_windows_scope},
};

bool names(const std::string_view (&collections)[2], std::string_view field, const Mutation& m,
           const SemanticField& f) {
  if (f.id != field) return false;
  for (auto c : collections)
    if (!c.empty() && c == m.collection) return true;
  return false;
}

}  // namespace

bool is_valid_style_formatting(const json& value) {
  if (!value.is_object()) return false;
  for (const auto& [name, member] : value.items()) {
    if (name == "tone") {
      if (!is_string_in(member, {"casual", "formal", "neutral", "excited", "very_casual"})) return false;
    } else if (name == "emoji") {
      if (!is_string_in(member, {"a_few", "none", "more"})) return false;
    } else if (name == "capitalization") {
      if (!is_string_in(member, {"preserve", "sentence", "title"})) return false;
    } else if (name == "paragraphs") {
      if (!is_string_in(member, {"preserve", "single", "paragraphs"})) return false;
    } else if (name == "list_marker") {
      if (!is_string_in(member, {"1. ", "- ", "\xE2\x80\xA2 "})) return false;
    } else {
      return false;
    }
  }
  return value.contains("capitalization") && value.contains("paragraphs");
}

std::optional<SyncStatus> check_builtin_field(const Mutation& mutation, const SemanticField& field) {
  for (const auto& rule : kSchemaRules) {
    if (!names(rule.collections, rule.field, mutation, field)) continue;
    if (field.value.inherited()) return SyncStatus{};
    static const auto parsed = [] {
      std::vector<json> all;
      for (const auto& r : kSchemaRules) all.push_back(json::parse(r.constraints));
      return all;
    }();
    const json& constraints = parsed[static_cast<std::size_t>(&rule - kSchemaRules)];
    const json& value = field.value.value();
    if (registry_type_matches(value, rule.type) && check_wire_constraints(value, constraints)) return SyncStatus{};
    return refuse("invalid_local_field:" + field.id);
  }
  for (const auto& row : kRecordRules)
    if (names(row.collections, row.field, mutation, field)) return row.rule(mutation, field);
  return std::nullopt;
}

}  // namespace zuvo::core::sync::v2::registry
