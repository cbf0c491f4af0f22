#include "core/sync/records/operation.h"

namespace zuvo::core::sync {

namespace codec = base::codec;

codec::CodecResult<Operation> operation_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<Operation>(value);
}

nlohmann::json operation_to_json_value(const Operation& operation) { return codec::to_json_value(operation); }

nlohmann::json operations_to_json_value(const std::vector<Operation>& operations) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& op : operations) out.push_back(operation_to_json_value(op));
  return out;
}

nlohmann::json counter_to_decimal(Counter counter) { return counter_to_json_value(counter); }

codec::CodecResult<MutationKind> mutation_kind_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<MutationKind>(value);
}

}  // namespace zuvo::core::sync
