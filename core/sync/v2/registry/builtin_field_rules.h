#pragma once
// The built-in field rules of the synced collections that are not settings (history, styles,
// usage, assets …): a rule chosen by (collection, field id) decides a field that no eligible
// registry entry names. Pure and thread-safe.

#include <optional>

#include "core/sync/sync_error.h"
#include "core/sync/v2/registry/mutation.h"

namespace zuvo::core::sync::v2::registry {

// Nothing when no rule names (mutation.collection, field.id); else the rule's answer: acceptance
// or a refusal ("invalid_local_field:<id>", a rule's own code, or a decoder's message).
std::optional<SyncStatus> check_builtin_field(const Mutation& mutation, const SemanticField& field);

// The style formatting object of a "styles" mutation.
bool is_valid_style_formatting(const nlohmann::json& value);

}  // namespace zuvo::core::sync::v2::registry
