#include "hub/platform/sync_glue/sync_json.h"

namespace zuvo::hub::platform {

base::Error malformed_response_code() { return base::Error{"malformed_response", "unexpected answer shape"}; }

base::Result<nlohmann::json> json_take_object(const nlohmann::json* value) {
  if (value == nullptr || !value->is_object()) return std::unexpected(malformed_response_code());
  return *value;
}

base::Result<std::string> json_take_string(const nlohmann::json* value) {
  if (value == nullptr || !value->is_string()) return std::unexpected(malformed_response_code());
  return value->get<std::string>();
}

const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool json_map_lookup(const nlohmann::json& object, std::string_view key, std::string_view text) {
  const auto* member = json_member(object, key);
  return member != nullptr && member->is_string() && member->get_ref<const std::string&>() == text;
}

std::string sanitize_failure_code(std::string_view code) {
  if (code.empty() || code.size() > 64) return "failed";
  for (const char c : code) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) return "failed";
  }
  return std::string(code);
}

}  // namespace zuvo::hub::platform
