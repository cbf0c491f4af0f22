#pragma once
// Token session checks: the record that binds a stored refresh token to a login binding without a
// second copy of the token, the decision whether a failed refresh ended the session for good, and
// the canonical UUID text check. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "base/digest.h"

namespace zuvo::core::identity {

// True for exactly 36 bytes: "-" at 8, 13, 18 and 23, lower-case hex digits everywhere else.
bool sync_is_uuid_text(std::string_view text);

// Lower-case hex SHA-256 of the bytes (64 characters).
using base::sha256_hex;

// {"tokenDigest":"<sha-256 hex of token>","binding":"<binding>"}, compact, in that order.
std::string token_binding_record(std::string_view token, std::string_view binding);

// The binding of `record` when it is a JSON object with both members as strings, the binding is
// a canonical UUID text and the digest matches `token` exactly; otherwise nothing.
std::optional<std::string> verify_token_binding(std::string_view token, std::string_view record);

// True only for status 400 or 401 with one of the terminal refresh error codes (exact match).
bool is_terminal_refresh_failure(int http_status, std::string_view error_code);

}  // namespace zuvo::core::identity
