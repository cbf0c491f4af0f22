#pragma once
// The plain content of one sync operation as the local writers hand it to the registry check:
// a change of one entity of one collection, with its semantic fields. (Its JSON form and sealing
// belong to the sync data plane.)

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sync/counter.h"
#include "core/sync/field_value.h"
#include "core/sync/model_enums.h"

namespace zuvo::core::sync::v2::registry {

struct SemanticField {
  std::string id;
  FieldValue value;
  friend bool operator==(const SemanticField&, const SemanticField&) = default;
};

struct Mutation {
  std::string collection;
  std::string entity;
  Counter generation;
  std::optional<Counter> expected_generation;
  MutationKind kind = MutationKind::create;
  std::vector<SemanticField> fields;
  nlohmann::json provenance;
  friend bool operator==(const Mutation&, const Mutation&) = default;
};

}  // namespace zuvo::core::sync::v2::registry
