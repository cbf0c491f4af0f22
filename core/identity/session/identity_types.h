#pragma once
// The values an identity is made of: the installation UUID, the account scope and the session
// identity (installation, scope, generation). Pure and thread-safe.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"

namespace zuvo::core::identity {

struct InstallationUuid {
  std::array<std::uint8_t, 16> bytes{};
  friend auto operator<=>(const InstallationUuid&, const InstallationUuid&) = default;
};

// Only the canonical lower-case 8-4-4-4-12 text; anything else fails with
// "invalid_installation_uuid".
base::Result<InstallationUuid> parse_installation_uuid(std::string_view text);
// 32 lower-case hex digits cut 8-4-4-4-12 and joined by "-".
std::string uuid_to_hyphenated_text(const std::array<std::uint8_t, 16>& bytes);
inline std::string to_text(const InstallationUuid& uuid) { return uuid_to_hyphenated_text(uuid.bytes); }

struct AnonymousScope {
  friend bool operator==(const AnonymousScope&, const AnonymousScope&) = default;
};
struct VerifiedScope {
  std::string environment;      // 1 to 32 bytes, no zero byte
  std::string backend_subject;  // 1 to 64 bytes, no zero byte
  friend bool operator==(const VerifiedScope&, const VerifiedScope&) = default;
};
// JSON: internally tagged by "kind": "installation_anonymous", or "verified" with
// "environment" and "backendSubject".
using AccountScope = std::variant<AnonymousScope, VerifiedScope>;

inline bool is_verified(const AccountScope& scope) { return std::holds_alternative<VerifiedScope>(scope); }
// A text of 1 to `max` bytes without a zero byte.
bool is_bounded_text(std::string_view text, std::size_t max);
// Fails with "invalid_environment" or "invalid_backend_subject"; an anonymous scope passes.
base::Status check_account_scope(const AccountScope& scope);

struct SessionIdentity {
  InstallationUuid installation_uuid;
  AccountScope account_scope;
  std::uint64_t generation = 1;
  friend bool operator==(const SessionIdentity&, const SessionIdentity&) = default;
};

}  // namespace zuvo::core::identity
