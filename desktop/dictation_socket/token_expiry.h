#pragma once
// The expiry a session token carries: a three-part dot-separated token whose middle part is
// base64url JSON with a numeric "exp" (seconds since 1970). Pure.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvo::desktop::dictation_socket {

std::optional<std::int64_t> token_expiry(std::string_view token);

}  // namespace zuvo::desktop::dictation_socket
