#include "core/identity/session/identity_types.h"

#include "core/identity/token_session/token_binding.h"

namespace zuvo::core::identity {
namespace {

std::uint8_t hex_value(char c) {
  return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
}

}  // namespace

base::Result<InstallationUuid> parse_installation_uuid(std::string_view text) {
  if (!sync_is_uuid_text(text)) return base::fail("invalid_installation_uuid", "not a canonical UUID text");
  InstallationUuid uuid;
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') continue;
    const std::uint8_t nibble = hex_value(text[i]);
    uuid.bytes[at / 2] = static_cast<std::uint8_t>(at % 2 == 0 ? nibble << 4 : uuid.bytes[at / 2] | nibble);
    ++at;
  }
  return uuid;
}

std::string uuid_to_hyphenated_text(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0f]);
  }
  return out;
}

bool is_bounded_text(std::string_view text, std::size_t max) {
  return !text.empty() && text.size() <= max && text.find('\0') == std::string_view::npos;
}

base::Status check_account_scope(const AccountScope& scope) {
  const auto* verified = std::get_if<VerifiedScope>(&scope);
  if (verified == nullptr) return base::ok();
  if (!is_bounded_text(verified->environment, 32)) return base::fail("invalid_environment");
  if (!is_bounded_text(verified->backend_subject, 64)) return base::fail("invalid_backend_subject");
  return base::ok();
}

}  // namespace zuvo::core::identity
