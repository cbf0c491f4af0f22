#pragma once
// `Operation`: one entry of an account's operation log, one actor's change to one entity, its
// fields sealed. Read from a parsed JSON object only (members visited in key order; members that
// name none of the 22 are kept and written back). Written as a JSON object value with
// `expected_generation` and `prior_operation_id` left out when none. Pure and thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/json_value.h"
#include "core/sync/counter.h"
#include "core/sync/model_enums.h"
#include "core/sync/records/sealed_field.h"

namespace zuvo::core::sync {

struct Operation {
  std::uint8_t protocol = 0;
  std::string environment;
  std::string account;
  std::string domain;
  std::string collection;
  std::string actor;
  std::string operation_id;
  std::string intent_id;
  Counter sequence;
  Counter data_epoch;
  Counter collection_epoch;
  MutationKind kind = MutationKind::create;
  std::string entity_id;
  Counter generation;
  std::optional<Counter> expected_generation;
  Counter logical;
  Counter key_epoch;
  std::string lifecycle_payload;
  std::string payload_tag;
  std::vector<SealedField> fields_;
  std::optional<std::string> prior_operation_id;
  std::string input_digest;
  std::map<std::string, nlohmann::json> extra;

  static constexpr std::string_view record_name = "Operation";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::kept;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Operation::protocol>("protocol"),
      base::codec::field<&Operation::environment>("environment"),
      base::codec::field<&Operation::account>("account"),
      base::codec::field<&Operation::domain>("domain"),
      base::codec::field<&Operation::collection>("collection"),
      base::codec::field<&Operation::actor>("actor"),
      base::codec::field<&Operation::operation_id>("operation_id"),
      base::codec::field<&Operation::intent_id>("intent_id"),
      base::codec::field<&Operation::sequence>("sequence"),
      base::codec::field<&Operation::data_epoch>("data_epoch"),
      base::codec::field<&Operation::collection_epoch>("collection_epoch"),
      base::codec::field<&Operation::kind>("kind"),
      base::codec::field<&Operation::entity_id>("entity_id"),
      base::codec::field<&Operation::generation>("generation"),
      base::codec::field<&Operation::expected_generation>("expected_generation", base::codec::defaulted),
      base::codec::field<&Operation::logical>("logical"),
      base::codec::field<&Operation::key_epoch>("key_epoch"),
      base::codec::field<&Operation::lifecycle_payload>("lifecycle_payload"),
      base::codec::field<&Operation::payload_tag>("payload_tag"),
      base::codec::field<&Operation::fields_>("fields"),
      base::codec::field<&Operation::prior_operation_id>("prior_operation_id", base::codec::defaulted),
      base::codec::field<&Operation::input_digest>("input_digest"),
      base::codec::kept_members<&Operation::extra>()};
  friend bool operator==(const Operation&, const Operation&) = default;
};

// A parsed value: the operation, "invalid type: X, expected struct Operation" for anything but an
// object, the first failing member's error (by key order), or "missing field `N`" (table order).
base::codec::CodecResult<Operation> operation_from_json_value(const nlohmann::json& value);

// The operation as a JSON object value (members by name) and a list as an array in list order.
nlohmann::json operation_to_json_value(const Operation& operation);
nlohmann::json operations_to_json_value(const std::vector<Operation>& operations);

// A counter as a JSON string of its decimal digits ("0" for zero).
nlohmann::json counter_to_decimal(Counter counter);

// The `kind` member: a name, or {"name": null}.
base::codec::CodecResult<MutationKind> mutation_kind_from_json_value(const nlohmann::json& value);

}  // namespace zuvo::core::sync
