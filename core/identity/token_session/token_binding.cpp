#include "core/identity/token_session/token_binding.h"

#include "base/digest.h"


#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace zuvo::core::identity {
namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The token is secret, so compare its digest without an early exit.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool sync_is_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_lower_hex(text[i])) return false;
  }
  return true;
}


std::string token_binding_record(std::string_view token, std::string_view binding) {
  nlohmann::ordered_json record;
  record["tokenDigest"] = sha256_hex(token);
  record["binding"] = std::string(binding);
  // Replacement keeps a binding of invalid UTF-8 from throwing; such a binding never verifies.
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> verify_token_binding(std::string_view token, std::string_view record) {
  const auto value = nlohmann::json::parse(record, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  const auto digest = value.find("tokenDigest");
  const auto binding = value.find("binding");
  if (digest == value.end() || binding == value.end()) return std::nullopt;
  if (!digest->is_string() || !binding->is_string()) return std::nullopt;
  const auto& binding_text = binding->get_ref<const std::string&>();
  if (!sync_is_uuid_text(binding_text)) return std::nullopt;
  if (!equal_in_constant_time(digest->get_ref<const std::string&>(), sha256_hex(token))) return std::nullopt;
  return binding_text;
}

bool is_terminal_refresh_failure(int http_status, std::string_view error_code) {
  if (http_status != 400 && http_status != 401) return false;
  static constexpr std::string_view kTerminal[] = {"invalid_grant",     "user_not_found",
                                                   "session_expired",   "session_not_found",
                                                   "refresh_token_not_found", "refresh_token_already_used"};
  for (const auto code : kTerminal) {
    if (error_code == code) return true;
  }
  return false;
}

}  // namespace zuvo::core::identity
