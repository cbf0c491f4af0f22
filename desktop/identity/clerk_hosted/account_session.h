#pragma once
// The account session exchange: turns a provider sign-in (Credential) into a session of the
// account service. A short-lived session token is fetched from the identity provider and shown
// to the account service, whose reply is checked against the credential, so that a reply for
// another provider session is never taken. Blocking calls on the caller's thread; no lock is
// taken here (the token saver takes its own). Tokens are never logged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/identity/clerk_hosted/provider_client.h"

namespace zuvo::desktop::identity {

struct AccountSession {
  std::string token;       // the provider session token the account service accepted
  std::string session_id;  // the credential's SessionId
  std::string subject;     // the account: a canonical lower-case UUID text
  std::optional<std::string> email;
  std::int64_t expires_at = 0;  // seconds since 1970, as the service gives it
  std::optional<bool> recent_authentication;
  friend bool operator==(const AccountSession&, const AccountSession&) = default;
};

// Keeps a credential whose DeviceToken the provider rotated; a refusal ends the exchange.
using TokenSaver = std::function<SignInResult<void>(const Credential&)>;

// The provider's session token for the credential's session. SessionRejected when the provider
// says the session is gone.
SignInResult<std::string> fetch_session_token(const IdentityConfig& config, HttpTransport& transport,
                                              Credential& credential, const TokenSaver& save_token);

// At most three account-service requests: one, a retry after a 401, a retry after a refresh demand.
SignInResult<AccountSession> exchange_account_session(const IdentityConfig& config, HttpTransport& transport,
                                                      Credential credential, const TokenSaver& save_token);

struct AccountSessionReply {
  std::string subject;
  std::int64_t expires_at = 0;
  bool requires_token_refresh = false;
  std::optional<bool> recent_authentication;
};
// Every rule of the account service's reply, checked against the credential; Malformed otherwise.
SignInResult<AccountSessionReply> read_account_session(std::string_view body, const Credential& credential);

// 403 with {"error": "account_isolation_required"}.
bool is_account_isolation_reply(std::uint16_t status, std::string_view body);

}  // namespace zuvo::desktop::identity
