#include "core/sync/v2/registry/mutation_check.h"

#include <algorithm>
#include <functional>

#include "core/sync/v2/registry/builtin_field_rules.h"
#include "core/sync/v2/registry/neighbour_checks.h"
#include "core/sync/v2/registry/settings_registry.h"
#include "core/sync/v2/registry/wire_constraints.h"

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;

bool has_field(const Mutation& m, std::string_view id) {
  return std::ranges::any_of(m.fields, [&](const SemanticField& f) { return f.id == id; });
}

SyncStatus check(const Mutation& mutation, const std::function<const json&()>& registry) {
  if (mutation.collection == "preferences" && (mutation.entity.starts_with("app:") || has_field(mutation, "appMetadata")))
    return check_app_entry_mutation(mutation);
  if (mutation.collection == "history" &&
      (mutation.entity.starts_with("delivery:") || has_field(mutation, "deliveryObservation")) &&
      mutation.kind != MutationKind::delete_) {
    return check_delivery_observation_mutation(mutation);
  }
  if (mutation.collection == "meetings" || mutation.collection == "meeting_transcripts")
    return check_meetings_mutation(mutation);

  for (const SemanticField& field : mutation.fields) {
    const json* entry = field.id.starts_with("library.") ? nullptr
                                                         : eligible_entry(registry(), field.id, mutation.collection);
    if (entry != nullptr) {
      if (field.value.inherited()) continue;
      auto type = entry->find("type");
      const std::string type_name = type != entry->end() && type->is_string() ? type->get<std::string>() : "";
      static const json kNoConstraints;
      auto constraints = entry->find("wireConstraints");
      const json& wire = constraints != entry->end() ? *constraints : kNoConstraints;
      if (!registry_type_matches(field.value.value(), type_name) || !check_wire_constraints(field.value.value(), wire))
        return std::unexpected(SyncError::schema("invalid_local_field:" + field.id));
      continue;
    }
    auto builtin = check_builtin_field(mutation, field);
    if (!builtin) return std::unexpected(SyncError::schema("unknown_or_excluded_local_field:" + field.id));
    if (!*builtin) return *builtin;
  }
  return {};
}

}  // namespace

SyncStatus check_record_against_registry(const Mutation& mutation) {
  return check(mutation, []() -> const json& { return settings_registry(); });
}

SyncStatus check_record_against_registry(const Mutation& mutation, const json& registry) {
  return check(mutation, [&]() -> const json& { return registry; });
}

}  // namespace zuvo::core::sync::v2::registry
