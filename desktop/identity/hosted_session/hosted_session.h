#pragma once
// The hosted session: keeps the desktop's session with the hosted identity provider usable. It
// holds the access token and its expiry, decides when to refresh, hands out refresh requests and
// matches their replies, keeps the refresh token in the item store bound to the login by a token
// binding record, and forgets everything on sign-out or when the provider ends the session. The
// account fence ("account-fence") marks a refresh token that could not be removed; while it
// stands no refresh token is read. A state machine: the owner feeds one input at a time, makes
// the HTTP calls it asks for and serialises all calls. Tokens are never logged.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "base/secret.h"
#include "desktop/identity/hosted_session/hosted_items.h"

namespace zuvo::desktop::identity {

struct HostedConfig {
  std::string application_name;
  std::string session_name;
  bool short_margin = false;  // refresh 10 s before expiry instead of 120 s
};

// The hub's configuration: application "ai.zuvo.hub.zuvo-id", session "windows", short margin.
HostedConfig hosted_session_config();

// Both texts 1 to 256 characters without control characters, else "invalid_config".
base::Status check_hosted_config(const HostedConfig& config);
std::string format_refresh_key(const HostedConfig& config);          // "refresh." + session name
std::string format_journal_binding_key(const HostedConfig& config);  // "journal.binding." + session name

inline constexpr std::string_view kAccountFenceKey = "account-fence";
inline constexpr std::string_view kSessionItemKey = "session";

// Seconds: wall clock since 1970 and a monotonic clock.
struct HostedTimes {
  double wall = 0;
  double monotonic = 0;
};

struct TokenSet {
  base::SecretString access_token;
  std::optional<base::SecretString> refresh_token;  // a refresh reply may keep the old one
  std::optional<std::string> session_id;
  std::optional<std::string> user;
  std::optional<double> expires_at;        // the provider's expiry, wall seconds
  std::optional<double> lifetime_seconds;  // the lifetime the reply names
};

// The saved sign-in the session is created from.
struct SavedSignIn {
  base::SecretString refresh_token;
  std::string session_id;
};

// Inputs.
struct Restore {
  std::optional<std::string> session_id;
  std::optional<std::string> user;
};
struct ConfirmBinding {
  std::string binding;
  std::uint64_t session_epoch = 0;
  std::uint64_t binding_epoch = 0;
};
struct EnsureToken {
  HostedTimes times;
  bool force = false;
};
struct RefreshError {
  int http_status = 0;
  std::string code;
};
struct RefreshReply {
  std::uint64_t request_id = 0;
  HostedTimes times;
  std::variant<TokenSet, RefreshError> reply;
};
struct CancelRefresh {
  std::uint64_t request_id = 0;
};
struct SignedInTokens {
  TokenSet tokens;
  HostedTimes times;
};
struct ForgetSession {
  bool return_refresh_token = false;
};
struct ReadRefreshToken {};
struct Describe {};
using HostedInput = std::variant<Restore, ConfirmBinding, EnsureToken, RefreshReply, CancelRefresh, SignedInTokens,
                                 ForgetSession, ReadRefreshToken, Describe>;

// Outputs.
struct Restored {};
struct NoSession {
  bool dropped = false;  // a restored session was forgotten
};
struct StoreFailed {
  int status = kItemFailed;
};
struct BindingChecked {
  bool accepted = false;
};
struct UseToken {
  base::SecretString access_token;
};
struct RefreshNeeded {
  base::SecretString refresh_token;
  std::uint64_t request_id = 0;
};
struct AwaitRefresh {
  std::uint64_t request_id = 0;
};
struct TokenRefreshed {
  base::SecretString access_token;
};
struct ReplyIgnored {};
struct RefreshFailed {};
struct SessionEnded {};
struct Rejected {};
struct Nothing {};
struct TokensStored {};
struct Forgotten {
  std::optional<base::SecretString> refresh_token;
};
struct RefreshToken {
  std::optional<base::SecretString> token;
};
struct Description {
  std::string application_name;
  std::string refresh_key;
  std::string journal_binding_key;
};
using HostedOutput = std::variant<Restored, NoSession, StoreFailed, BindingChecked, UseToken, RefreshNeeded,
                                  AwaitRefresh, TokenRefreshed, ReplyIgnored, RefreshFailed, SessionEnded, Rejected,
                                  Nothing, TokensStored, Forgotten, RefreshToken, Description>;

struct HostedSnapshot {
  std::optional<base::SecretString> access_token;
  std::optional<double> expires_at;       // wall seconds, when the provider gave it
  std::optional<double> local_deadline;   // monotonic seconds otherwise
  std::optional<std::string> session_id;
  std::optional<std::string> user;
  std::optional<std::string> login_binding;
  std::optional<std::uint64_t> in_flight;
  std::uint64_t session_epoch = 0;
  std::uint64_t binding_epoch = 0;
  std::uint64_t steps = 0;
  std::uint64_t forgets = 0;
  bool restored = false;
  int margin_seconds = 120;
};

struct HostedStep {
  HostedOutput output;
  HostedSnapshot snapshot;
};

class HostedSession {
 public:
  // Checks the configuration and reconciles the store with the saved sign-in (see the hosted
  // session rules): with one, its refresh token is written bound to a login binding; without
  // one, a stored refresh token is removed. `store` must outlive the session.
  static base::Result<HostedSession> create(HostedConfig config, HostedItemStore& store,
                                            const std::optional<SavedSignIn>& saved);

  HostedStep step(HostedInput input);
  HostedSnapshot snapshot() const;

 private:
  struct Cached {
    base::SecretString access_token;
    std::optional<double> expires_at;
    std::optional<double> local_deadline;
  };
  struct PendingRefresh {
    base::SecretString refresh_token;
    std::uint64_t session_epoch = 0;
    std::uint64_t binding_epoch = 0;
  };
  struct StoredRefresh {
    int status = kItemDone;
    std::optional<base::SecretString> token;
    std::string record;
  };

  HostedSession(HostedConfig config, HostedItemStore& store);

  std::string refresh_item() const;
  std::string journal_item() const;
  StoredRefresh read_refresh();
  int write_refresh(const base::SecretString& token, std::string_view binding);
  void forget();
  HostedOutput store_token_set(TokenSet tokens, const HostedTimes& times, bool fresh_sign_in,
                               const std::optional<base::SecretString>& previous_refresh);
  bool fresh(const HostedTimes& times) const;

  HostedOutput on(Restore input);
  HostedOutput on(ConfirmBinding input);
  HostedOutput on(EnsureToken input);
  HostedOutput on(RefreshReply input);
  HostedOutput on(CancelRefresh input);
  HostedOutput on(SignedInTokens input);
  HostedOutput on(ForgetSession input);
  HostedOutput on(ReadRefreshToken input);
  HostedOutput on(Describe input);

  HostedConfig config_;
  HostedItemStore* store_;
  std::optional<Cached> cached_;
  std::optional<std::string> session_id_;
  std::optional<std::string> user_;
  std::optional<std::string> login_binding_;
  bool binding_verified_ = false;
  std::optional<std::uint64_t> in_flight_;
  std::map<std::uint64_t, PendingRefresh> registry_;
  std::uint64_t next_request_id_ = 1;
  std::uint64_t session_epoch_ = 0;
  std::uint64_t binding_epoch_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t forgets_ = 0;
  bool restored_ = false;
};

// The "sid" claim of a JWT access token's payload, when it has one.
std::optional<std::string> access_token_session_claim(std::string_view access_token);

}  // namespace zuvo::desktop::identity
