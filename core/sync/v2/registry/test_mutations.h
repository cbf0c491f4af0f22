#pragma once
// Mutations for the tests of the registry check.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sync/v2/registry/mutation.h"

namespace zuvo::core::sync::v2::registry::test_support {

// A field whose JSON text is parsed; nullopt is `inherit`.
inline SemanticField field(std::string id, std::optional<std::string> json_text) {
  return {std::move(id), json_text ? FieldValue::of(nlohmann::json::parse(*json_text)) : FieldValue::inherit()};
}

inline Mutation mutation(std::string collection, std::string entity, MutationKind kind, std::vector<SemanticField> fields,
                         std::uint64_t generation = 1) {
  Mutation m;
  m.collection = std::move(collection);
  m.entity = std::move(entity);
  m.kind = kind;
  m.fields = std::move(fields);
  m.generation = counter_new(generation).value();
  return m;
}

// "" for acceptance, else the refusal's text.
inline std::string answer(const SyncStatus& status) { return status ? std::string() : status.error().text; }

}  // namespace zuvo::core::sync::v2::registry::test_support
