#include "core/sync/records/sealed_field.h"

namespace zuvo::core::sync {

namespace codec = base::codec;

codec::CodecResult<SealedField> sealed_field_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<SealedField>(value);
}

bool read_operation_field_wire(codec::JsonReader& r, OperationFieldWire& out) {
  return codec::Codec<OperationFieldWire>::read(r, out);
}

codec::CodecResult<OperationFieldWire> operation_field_wire_from_text(std::string_view text) {
  return codec::json_from_slice_record<OperationFieldWire>(text);
}

}  // namespace zuvo::core::sync
