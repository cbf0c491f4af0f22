#include "core/take_runtime/small_values.h"

namespace zuvo::core::take_runtime {

nlohmann::json write_app_metadata(std::string_view name, std::string_view icon) {
  return nlohmann::json{{"name", name}, {"icon", icon}};
}

base::codec::CodecResult<PlaceKind> read_place_kind(const nlohmann::json& value) {
  return base::codec::read_json_value<PlaceKind>(value);
}

sync::SyncError history_app_icon_error() { return sync::sync_error_from_code("invalid_history_app_icon"); }

sync::SyncError history_app_icon_error_from_io(const std::error_code&) { return history_app_icon_error(); }

sync::SyncError meeting_list_cursor_error() { return sync::sync_error_from_code("invalid_meeting_list_cursor"); }

base::Error live_tokens_error(const base::codec::JsonError&) {
  return base::Error{"live_tokens", "the live transcript's tokens could not be read"};
}

std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

bool is_missing_route(std::string_view method, int status, std::string_view body, std::string_view error_code,
                      std::string_view expected_message) {
  if (method != "GET" || status != 404 || error_code != "not_found") return false;
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_object()) return false;
  const auto type = parsed.find("type");
  const auto message = parsed.find("message");
  return type != parsed.end() && *type == "not_found" && message != parsed.end() && message->is_string() &&
         message->get_ref<const std::string&>() == expected_message;
}

}  // namespace zuvo::core::take_runtime
