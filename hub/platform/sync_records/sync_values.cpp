#include "hub/platform/sync_records/sync_values.h"

#include <string>

#include <nlohmann/json.hpp>

#include "base/codec/json_value.h"

namespace zuvo::hub::platform {
namespace {

template <class Step>
nlohmann::json step_name(Step step) {
  return nlohmann::json(std::string(base::codec::spelling(step)));
}

}  // namespace

nlohmann::json json_write_grant(const core::sync::Grant& grant) { return base::codec::to_json_value(grant); }

base::codec::CodecResult<core::sync::Grant> read_grant(const nlohmann::json& value) {
  return base::codec::read_json_value<core::sync::Grant>(value);
}

nlohmann::json json_write_scope_fields(const core::sync::Binding& binding) {
  return nlohmann::json{{"environment", binding.environment}, {"account", binding.account}, {"domain", binding.domain}};
}

nlohmann::json action_to_json(ResetAction step) { return step_name(step); }
nlohmann::json action_to_json(FreshRecoveryAction step) { return step_name(step); }
nlohmann::json action_to_json(RotationAction step) { return step_name(step); }

}  // namespace zuvo::hub::platform
