#pragma once
// The identity provider's frontend API as a native client: the request envelope every call goes
// through, the request forms, and the checks on a reply's token and error codes. Blocking calls
// on the caller's thread; no lock is taken, and the caller must hold none across a request.
// Tokens, nonces, verifiers and codes are never logged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/identity/clerk_flow/sign_in_http.h"
#include "desktop/identity/clerk_hosted/identity_config.h"
#include "desktop/identity/clerk_hosted/sign_in_error.h"
#include "hub/platform/sign_in_store/sign_in_records.h"

namespace zuvo::desktop::identity {

using Credential = hub::platform::Credential;
using Pending = hub::platform::Pending;

inline constexpr std::string_view kSignInRedirectUrl = "zuvo-dev://auth-callback";

struct ProviderReply {
  std::string body;
  std::optional<std::string> token;  // a new client token from the reply's Authorization header
};

// One request to the frontend API: `path` (absolute) joined to the frontend API origin with
// "?_is_native=true". Errors: Malformed (the path cannot be joined), Network (transport text),
// SessionRejected (unusable Authorization values, or a 401 with a gone code), Provider (any
// other status outside 2xx).
SignInResult<ProviderReply> provider_request(const IdentityConfig& config, HttpTransport& transport,
                                             std::string_view method, std::string_view path,
                                             const std::optional<std::string>& client_token,
                                             const std::optional<std::string>& client_id,
                                             const std::optional<HttpPairs>& form);

// "Authorization" (the token as held), "x-clerk-client-id", "x-device-type", "x-bundle-id".
HttpPairs provider_headers(const std::optional<std::string>& client_token, const std::optional<std::string>& client_id);

// Keeps ASCII letters, digits and "-._~"; every other byte becomes "%XX" (upper-case).
std::string percent_encode_segment(std::string_view text);

// The "code" of each element of the body's "errors" array, in order; empty when there is none.
std::vector<std::string> read_error_codes(std::string_view body);

// No value: no token. One usable value: that token, untrimmed. Two or more values, a blank one,
// or the word "bearer" alone: SessionRejected.
SignInResult<std::optional<std::string>> read_reply_token(const std::vector<std::string>& authorization);

// A 401 whose codes say the provider no longer knows the client or session.
bool is_session_rejected_reply(std::uint16_t status, std::string_view body);

// "ended", "expired", "removed", "revoked", "replaced", "abandoned".
bool is_ended_session_status(std::string_view status);

HttpPairs hosted_auth_form(std::string_view redirect_url, const Pending& pending);
HttpPairs completion_form(std::string_view nonce, std::string_view verifier);
HttpPairs verify_form();
HttpPairs prepare_code_form(std::string_view email_address_id);
HttpPairs attempt_code_form(std::string_view code);

// The unpadded base64url SHA-256 of the verifier (the only challenge method used).
std::string code_challenge(std::string_view verifier);

enum class CodeFailure { incorrect, expired, exhausted, rate_limited };
std::optional<CodeFailure> classify_code_failure(std::uint16_t status, const std::vector<std::string>& codes);

// Asks the provider to remove the credential's session; callers ignore the outcome.
SignInResult<ProviderReply> remove_provider_session(const IdentityConfig& config, HttpTransport& transport,
                                                    const Credential& credential);

// "/v1/client/sessions/" + the encoded id + `suffix`.
std::string session_path(std::string_view session_id, std::string_view suffix = {});

}  // namespace zuvo::desktop::identity
