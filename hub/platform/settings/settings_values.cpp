#include "hub/platform/settings/settings_values.h"

#include <cmath>
#include <string>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"

namespace zuvo::hub::platform {
namespace {

namespace codec = core::settings::codec;

// The JSON writer would turn these into null silently; they are refused instead.
bool writable(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: return false;
    case nlohmann::json::value_t::number_float: return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      for (const auto& element : value) {
        if (!writable(element)) return false;
      }
      return true;
    default: return true;
  }
}

}  // namespace

nlohmann::json settings_value_to_json(const codec::SettingsValue& value) {
  const std::string text = codec::write_settings_json_compact(codec::SettingsValue::object({{"v", value}}));
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return nullptr;
  const auto it = parsed.find("v");
  return it == parsed.end() ? nlohmann::json(nullptr) : *it;
}

std::optional<codec::SettingsValue> json_to_settings_value(const nlohmann::json& value) {
  if (!writable(value)) return std::nullopt;
  std::string text;
  try {
    text = nlohmann::json{{"v", value}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // text that is not UTF-8
  }
  auto read = codec::read_settings_json(text);
  if (!read) return std::nullopt;
  const codec::SettingsValue* member = codec::json_object_get(*read, "v");
  if (member == nullptr) return std::nullopt;
  return *member;
}

base::Result<codec::SettingsValue> setting_value_from_json(const nlohmann::json& value) {
  auto converted = json_to_settings_value(value);
  if (!converted) return base::fail("invalid_value", "the value cannot be stored as a setting");
  return std::move(*converted);
}

}  // namespace zuvo::hub::platform
