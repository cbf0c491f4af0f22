#include "core/sync/records/binding.h"

#include <nlohmann/json.hpp>

namespace zuvo::core::sync {

base::codec::CodecResult<Binding> binding_from_json_value(const nlohmann::json& value) {
  return base::codec::read_json_value<Binding>(value);
}

nlohmann::json json_write_account_scope(const Binding& binding) {
  nlohmann::json out = nlohmann::json::object();
  out["environment"] = binding.environment;
  out["account"] = binding.account;
  out["domain"] = binding.domain;
  out["data_epoch"] = counter_to_json_value(binding.data_epoch);
  return out;
}

}  // namespace zuvo::core::sync
