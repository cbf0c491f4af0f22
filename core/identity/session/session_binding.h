#pragma once
// The session binding: the byte string of a session identity, and its text "tse1:" + unpadded
// base64url of those bytes, which every take carries as its account epoch. Pure and thread-safe.

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/identity/session/identity_types.h"

namespace zuvo::core::identity {

inline constexpr std::string_view kSessionBindingPrefix = "tse1:";

// Tag (0 anonymous, 1 verified), 16 UUID bytes, for verified the length-prefixed environment and
// backend subject, then the generation as 8 big-endian bytes.
std::string session_binding_bytes(const SessionIdentity& identity);
std::string session_binding_text(const SessionIdentity& identity);

// Reads a full "tse1:" text back. Fails with "invalid_environment" or "invalid_backend_subject"
// for a scope out of bounds, otherwise "invalid_account_epoch" (including a text that does not
// re-encode to itself).
base::Result<SessionIdentity> parse_session_binding_text(std::string_view text);

}  // namespace zuvo::core::identity
