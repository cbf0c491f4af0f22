#pragma once
// The value of a semantic field: {"state":"inherit"} or {"state":"value","value":<any JSON>}
// (members in any order, other members skipped), also read from ["value", <v>]. Written with
// `state` first. Pulls in nlohmann::json (the held value tree).

#include <variant>

#include "base/codec/json_value.h"
#include "base/codec/tagged.h"
#include "core/sync/command_tags.h"

namespace zuvo::core::sync {

struct FieldValue {
  using Tag = FieldValueState;
  std::variant<base::codec::NoContent, nlohmann::json> content;
  static constexpr base::codec::EnvelopeSpec envelope{"FieldValue", "state", "value",
                                                      base::codec::OtherMembers::skipped};

  static FieldValue inherit() { return {}; }
  static FieldValue of(nlohmann::json v) { return {std::variant<base::codec::NoContent, nlohmann::json>(std::in_place_index<1>, std::move(v))}; }
  bool inherited() const { return content.index() == 0; }
  // Requires !inherited().
  const nlohmann::json& value() const { return std::get<1>(content); }
  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

}  // namespace zuvo::core::sync
