#pragma once
// The one gate before a local change is written into a sync store: whether the fields of a
// mutation may travel, by the settings registry and the built-in field rules; app entries,
// delivery observations and meeting mutations go whole to their own checks. Writes nothing; any
// thread; blocks only on the registry's one-time parse. Callers hold their own store lock.

#include "core/sync/sync_error.h"
#include "core/sync/v2/registry/mutation.h"

namespace zuvo::core::sync::v2::registry {

// Acceptance, or the first refusal: "invalid_local_field:<id>", "unknown_or_excluded_local_field:<id>",
// a built-in rule's or a neighbouring check's code.
SyncStatus check_record_against_registry(const Mutation& mutation);

// The same against a given registry document (for tests of a damaged document).
SyncStatus check_record_against_registry(const Mutation& mutation, const nlohmann::json& registry);

}  // namespace zuvo::core::sync::v2::registry
