#pragma once
// One sealed field of a sync operation: `field_id`, `payload`, `key_epoch` (a counter) and
// `payload_tag`, all required, with every other member kept (by name, byte order) and written
// back, so that an entry from a newer peer loses nothing. Object form only.
// `SealedField` is the sync model's record read from a parsed value; `OperationFieldWire` is the
// same entry in a stored operation text, read straight from the text. Pure and thread-safe.

#include <map>
#include <string>
#include <string_view>

#include "base/codec/json_value.h"
#include "core/sync/counter.h"

namespace zuvo::core::sync {

struct SealedField {
  std::string field_id;
  std::string payload;
  Counter key_epoch;
  std::string payload_tag;
  std::map<std::string, nlohmann::json> extra;

  static constexpr std::string_view record_name = "SealedField";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::kept;
  static constexpr auto fields = std::tuple{
      base::codec::field<&SealedField::field_id>("field_id"), base::codec::field<&SealedField::payload>("payload"),
      base::codec::field<&SealedField::key_epoch>("key_epoch"),
      base::codec::field<&SealedField::payload_tag>("payload_tag"), base::codec::kept_members<&SealedField::extra>()};
  friend bool operator==(const SealedField&, const SealedField&) = default;
};

struct OperationFieldWire {
  std::string field_id;
  std::string payload;
  Counter key_epoch;
  std::string payload_tag;
  std::map<std::string, nlohmann::json> extra;

  static constexpr std::string_view record_name = "OperationFieldWire";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::kept;
  static constexpr auto fields = std::tuple{
      base::codec::field<&OperationFieldWire::field_id>("field_id"),
      base::codec::field<&OperationFieldWire::payload>("payload"),
      base::codec::field<&OperationFieldWire::key_epoch>("key_epoch"),
      base::codec::field<&OperationFieldWire::payload_tag>("payload_tag"),
      base::codec::kept_members<&OperationFieldWire::extra>()};
  friend bool operator==(const OperationFieldWire&, const OperationFieldWire&) = default;
};

// A parsed value: the field, or "invalid type: X, expected struct SealedField", a member's error
// or "missing field `N`" (first absent in field order).
base::codec::CodecResult<SealedField> sealed_field_from_json_value(const nlohmann::json& value);

// At one array element of an operation text: reads the entry and leaves the reader after it; on
// failure the reader holds the positioned error. A known key given twice fails; an unknown one
// keeps its last value.
bool read_operation_field_wire(base::codec::JsonReader& r, OperationFieldWire& out);
// One entry as a whole text (white space around it only).
base::codec::CodecResult<OperationFieldWire> operation_field_wire_from_text(std::string_view text);

}  // namespace zuvo::core::sync
