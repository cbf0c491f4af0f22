#include "hub/platform/home_shortcuts/shortcut_inputs.h"

#include <nlohmann/json.hpp>

namespace zuvo::hub::platform {

base::codec::CodecResult<Mode> read_mode(const nlohmann::json& value) {
  return base::codec::read_json_value<Mode>(value);
}

base::codec::CodecResult<std::optional<Mode>> read_optional_mode(const nlohmann::json& value) {
  return base::codec::read_json_value<std::optional<Mode>>(value);
}

base::codec::CodecResult<DictateInput> read_dictate_input(const nlohmann::json& value) {
  return base::codec::read_json_value<DictateInput>(value);
}

base::codec::CodecResult<AskZuvoInput> read_ask_zuvo_input(const nlohmann::json& value) {
  return base::codec::read_json_value<AskZuvoInput>(value);
}

}  // namespace zuvo::hub::platform
