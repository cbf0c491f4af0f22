#include "hub/lib/command_args.h"

#include <fmt/format.h>

#include "hub/platform/settings/settings_store.h"

namespace zuvo::hub {

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::expected<nlohmann::json, std::string> record_as_object(const nlohmann::json& value, const RecordShape& shape) {
  if (value.is_object()) return value;
  if (!value.is_array()) {
    return std::unexpected(detail::type_reason(value, fmt::format("struct {}", shape.name)));
  }
  if (value.size() < shape.keys.size()) {
    return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} elements", value.size(),
                                       shape.name, shape.keys.size()));
  }
  nlohmann::json named = nlohmann::json::object();
  for (std::size_t i = 0; i < shape.keys.size(); ++i) named[std::string(shape.keys[i])] = value[i];
  return named;
}

namespace detail {

std::string type_reason(const nlohmann::json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case nlohmann::json::value_t::null: found = "null"; break;
    case nlohmann::json::value_t::boolean: found = fmt::format("boolean `{}`", value.get<bool>()); break;
    case nlohmann::json::value_t::string: found = fmt::format("string {}", value.dump()); break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: found = fmt::format("integer `{}`", value.dump()); break;
    case nlohmann::json::value_t::number_float: found = fmt::format("floating point `{}`", value.dump()); break;
    case nlohmann::json::value_t::array: found = "sequence"; break;
    case nlohmann::json::value_t::object: found = "map"; break;
    default: found = "bytes"; break;
  }
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string exception_reason(const nlohmann::json::exception& e) {
  // Drop the library's "[json.exception.type_error.302] " tag.
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

std::expected<const nlohmann::json*, std::string> find_arg(const shell::CommandCall& call, std::string_view key,
                                                           bool required) {
  if (call.args.is_binary()) return std::unexpected(bytes_payload_text(call.name, key));
  if (call.args.is_object()) {
    if (const auto it = call.args.find(key); it != call.args.end()) return &*it;
  }
  if (required) return std::unexpected(missing_key_text(call.name, key));
  return nullptr;
}

}  // namespace detail
std::expected<SettingChanges, std::string> setting_changes_from_json(const nlohmann::json& changes) {
  SettingChanges out;
  if (changes.is_object()) {
    // The object keeps its members sorted by key, byte for byte.
    for (const auto& [key, value] : changes.items()) out.emplace_back(key, value);
    return out;
  }
  if (!changes.is_array()) return std::unexpected(detail::type_reason(changes, "a sequence or a map"));
  out.reserve(changes.size());
  for (const auto& pair : changes) {
    if (!pair.is_array()) return std::unexpected(detail::type_reason(pair, "a tuple of size 2"));
    if (pair.size() != 2) {
      return std::unexpected(fmt::format("invalid length {}, expected a tuple of size 2", pair.size()));
    }
    if (!pair[0].is_string()) return std::unexpected(detail::type_reason(pair[0], "a string"));
    out.emplace_back(pair[0].get<std::string>(), pair[1]);
  }
  return out;
}

std::expected<SettingValues, CommandError> collect_setting_values(const SettingChanges& changes) {
  SettingValues out;
  out.reserve(changes.size());
  for (const auto& [key, value] : changes) {
    auto stored = platform::setting_value_from_json(value);
    if (!stored) return std::unexpected(CommandError{"invalid_request", "a value is not JSON"});
    out.emplace_back(key, std::move(*stored));
  }
  return out;
}

}  // namespace zuvo::hub
