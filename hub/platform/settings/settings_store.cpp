#include "hub/platform/settings/settings_store.h"

#include <cmath>

#include "core/settings/codec/number_text.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {

base::Status open_settings_store(shell::App&) {
  stage_log_write("settings open", "state=unavailable");
  return base::ok();
}

void close_settings_store() { stage_log_write("settings close"); }

std::optional<nlohmann::json> settings_read_value(std::string_view) { return std::nullopt; }

std::string normalize_appearance(const std::optional<nlohmann::json>& value) {
  if (!value || !value->is_string()) return "system";
  std::string_view text = value->get_ref<const std::string&>();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "dark" || lower == "light" ? lower : "system";
}

base::Result<core::settings::codec::SettingsValue> setting_value_from_json(const nlohmann::json& value) {
  namespace codec = core::settings::codec;
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null: return codec::SettingsValue::null();
    case Kind::boolean: return codec::SettingsValue::boolean(value.get<bool>());
    case Kind::number_integer:
      return codec::SettingsValue::number(codec::json_number_text_from_i64(value.get<std::int64_t>()));
    case Kind::number_unsigned:
      return codec::SettingsValue::number(codec::decimal_text_u64(value.get<std::uint64_t>()));
    case Kind::number_float: {
      const double x = value.get<double>();
      if (!std::isfinite(x)) return base::fail("invalid_value", "a number is not finite");
      return codec::SettingsValue::number(codec::json_number_text_from_f64(x));
    }
    case Kind::string: return codec::SettingsValue::string(value.get<std::string>());
    case Kind::array: {
      codec::SettingsArray elements;
      elements.reserve(value.size());
      for (const auto& element : value) {
        auto converted = setting_value_from_json(element);
        if (!converted) return converted;
        elements.push_back(std::move(*converted));
      }
      return codec::SettingsValue::array(std::move(elements));
    }
    case Kind::object: {
      codec::SettingsObject members;
      members.reserve(value.size());
      for (const auto& [name, member] : value.items()) {
        auto converted = setting_value_from_json(member);
        if (!converted) return std::unexpected(converted.error());
        members.push_back({name, std::move(*converted)});
      }
      return codec::SettingsValue::object(std::move(members));
    }
    default: return base::fail("invalid_value", "the value is not JSON");
  }
}

}  // namespace zuvo::hub::platform
