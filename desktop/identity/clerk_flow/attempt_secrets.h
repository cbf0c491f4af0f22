#pragma once
// The two random values that bind a browser sign-in to the hub that started it, and the check of
// the callback URL the browser opens when it is done. The check answers only "accepted" or
// nothing: it never says why, and nothing of the URL is logged. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "hub/platform/sign_in_store/sign_in_records.h"

namespace zuvo::desktop::identity {

// An attempt lives 900 seconds; a callback may arrive from 60 seconds before its creation on.
inline constexpr std::int64_t kAttemptLifetimeSeconds = 900;
inline constexpr std::int64_t kCallbackEarlySeconds = 60;

// `state` and `verifier`: 32 bytes each from the system's secure random source, as unpadded
// base64url (43 characters). `now` in seconds since 1970.
hub::platform::Pending new_pending(std::string_view client_token, std::string_view client_id, std::int64_t now);

// Scheme, "://", host (empty when none) and path ("" and "/" both count as empty); no port.
// Nothing when `url` is not an absolute URL.
std::optional<std::string> callback_base(std::string_view url);

struct CallbackValues {
  base::SecretString nonce;        // "rotating_token_nonce", as decoded (not trimmed)
  std::string created_session_id;  // "created_session_id", as decoded (not trimmed)
};

// Nothing unless the callback is in the attempt's time window, has no fragment, user, password
// or port, matches `expected_redirect` (scheme, host and path, ignoring ASCII case), and its query
// holds each name once, "state" equal to the attempt's and both values non-blank.
std::optional<CallbackValues> check_sign_in_callback(std::string_view callback_url,
                                                     std::string_view expected_redirect,
                                                     const hub::platform::Pending& pending, std::int64_t now);

}  // namespace zuvo::desktop::identity
