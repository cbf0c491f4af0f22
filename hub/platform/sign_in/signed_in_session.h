#pragma once
// The hub's sign-in state `SignIn`: the identity configuration, the identity session (who is
// signed in and their access token), the sign-in record with its protected files, and the last
// sign-in failure. Each part has its own lock, held only for the read or change at hand and
// never across a network request. Thread-safe: any thread may call any member.
//
// Failures are Errors whose code is the front end's command error kind ("not_signed_in",
// "storage", "offline", ...) and whose message is its sentence. Tokens, codes and states are
// never logged.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "desktop/identity/clerk_flow/sign_in_http.h"
#include "desktop/identity/clerk_flow/sign_in_record.h"
#include "desktop/identity/clerk_hosted/identity_config.h"
#include "desktop/identity/hosted_session/hosted_items.h"
#include "desktop/identity/hosted_session/hosted_session.h"
#include "hub/platform/sign_in/account_resets.h"
#include "hub/platform/sign_in/sign_in.h"
#include "os/protect/protected_store.h"

namespace zuvo::hub::platform {

inline constexpr std::string_view kSignInEvent = "platform://sign-in";
inline constexpr std::string_view kEndedSignInFile = "ended-sign-in.txt";

struct AccessToken {
  std::string token;
  std::int64_t expires_at = 0;  // seconds since 1970
};

struct SignInOptions {
  desktop::identity::IdentityConfig config;
  std::filesystem::path identity_folder;
  std::shared_ptr<os::ProtectedStore> protect;
  desktop::identity::TransportOptions transport{};  // tests add their loopback CA here
  std::function<std::int64_t()> now{};               // seconds since 1970; the wall clock when empty
  // Called with the status (with picture) after every change of the signed-in session.
  std::function<void(const nlohmann::json&)> changed{};
  // The other areas' resets at sign-out and session end; the hub's `account_resets()` when null.
  AccountResets* resets = nullptr;
};

// The identity session is the hosted session (its items "clerk-ai.zuvo.hub.zuvo-id-*.bin" beside
// the sign-in files): it holds the signed-in account as its user, the binding epoch, the access
// token and the login binding, and decides when the token is renewed.
class SignIn : public std::enable_shared_from_this<SignIn> {
 public:
  // Reads the saved sign-in and a sign-in under way from the identity folder, creates the hosted
  // session from the saved sign-in and restores it (never fails; an unreadable "session" file
  // leaves the state unreadable) and writes "sign-in store".
  static std::shared_ptr<SignIn> open(SignInOptions options);

  // ---- the session, as every cloud-facing caller asks for it.
  SessionLookup current_session() const;
  base::Result<SessionKey> require_session();
  std::optional<SessionKey> session_if_signed_in() const;
  // The login binding of the signed-in account; never renews.
  base::Result<std::string> require_login_binding() const;
  // Renews the access token (always when `force`); "not_signed_in" when the provider ended the
  // session, which is then cleaned up here.
  base::Result<AccessToken> session_refresh(bool force);
  // A token good for at least 60 more seconds, renewing in the background below that.
  base::Result<AccessToken> fresh_access_token();
  // The front end's "platform_sign_in_state" answer and the payload of "platform://sign-in".
  nlohmann::json sign_in_status() const;
  // The status's "email".
  std::optional<std::string> signed_in_email() const;

  // ---- browser sign-in. `open_browser` opens the provider's page.
  base::Status start_sign_in(const std::function<base::Status(std::string_view)>& open_browser);
  // Completes the attempt from the browser's callback URL; records the failure kind for the
  // status. Writes "sign-in callback error" with a log code on failure.
  base::Status complete_sign_in(std::string_view callback_url);
  desktop::identity::SignInRecord::CancelResult cancel_sign_in();
  // The whole sign-out: the analytics event, the ended account's clean-ups and note, the settings
  // reset, `end_provider_session`, then the other areas' resets and the event.
  void sign_out();
  // Forgets the identity session and the saved sign-in, then removes the provider's session.
  void end_provider_session();

  // "phase=<phase or none> saved=<bool> unreadable=<bool>", for the callback's stage line.
  std::string record_detail() const;

  const std::filesystem::path& identity_folder() const { return options_.identity_folder; }

 private:
  // What one renewal of the identity session came to.
  struct Renewal {
    enum class Kind { token, ended, store_failed, failed } kind = Kind::failed;
    AccessToken token{};
    bool dropped = false;  // with ended: a held session was just forgotten
    base::Error error{};   // with failed: the front end's error
  };

  explicit SignIn(SignInOptions options, desktop::identity::SignInRecord record);
  std::int64_t now() const;
  desktop::identity::HostedTimes times() const;
  AccountResets& resets() const;
  base::Result<std::unique_ptr<desktop::identity::BlockingHttpClient>> http() const;
  void notify() const;
  // Under identity_mu_: a new hosted session from `saved`, restored from its items.
  void create_identity_session(const std::optional<Credential>& saved);
  Renewal renew_identity_session(bool force);
  Renewal renew_over_network(std::uint64_t request_id);
  struct Exchanged;
  desktop::identity::SignInResult<Exchanged> saved_session_exchange(desktop::identity::HttpTransport& transport);
  void expiry_clean_up(const std::optional<SessionKey>& held_before);
  void apply_account_change_rule(std::string_view account);
  void set_last_failure(std::optional<std::string> kind);

  SignInOptions options_;
  desktop::identity::SignInStore store_;
  std::unique_ptr<desktop::identity::HostedItemStore> items_;  // outlives hosted_
  mutable std::mutex session_end_mu_;  // taken first; see the lock order above
  mutable std::mutex identity_mu_;     // guards hosted_ and last_renewal_
  std::condition_variable renewal_done_;
  std::optional<desktop::identity::HostedSession> hosted_;
  std::optional<std::pair<std::uint64_t, Renewal>> last_renewal_;
  mutable std::mutex record_mu_;
  desktop::identity::SignInRecord record_;
  mutable std::mutex failure_mu_;
  std::optional<std::string> last_failure_;
  std::atomic<bool> background_renewal_{false};
};

// ---- helpers of the sign-in, pure.
// The front end's error for a sign-in failure: code = kind, message = its sentence.
base::Error sign_in_error_to_command_error(const desktop::identity::SignInError& error);
// The short text the stage log carries for a failure (no token, code or state).
std::string sign_in_error_code(const desktop::identity::SignInError& error);
std::string account_label(bool signed_in, const std::optional<std::string>& email);
std::string account_initials(bool signed_in, const std::optional<std::string>& email);
// Writes `account` as "ended-sign-in.txt" in `folder`; a failure writes a stage line only.
void note_ended_sign_in(const std::filesystem::path& folder, std::string_view account);

// ---- the process-wide sign-in context: set once by the sign-in set-up.
bool set_sign_in_context(std::shared_ptr<SignIn> sign_in);
std::shared_ptr<SignIn> sign_in_context();
// For tests that start a second hub in one process: forgets the context.
void reset_sign_in_context_for_tests();

// `require_session` and friends over the context: "not_signed_in" / "sign-in is not set up"
// until the set-up has run.
base::Result<SessionKey> require_session();
base::Result<std::string> require_login_binding();
std::optional<SessionKey> session_if_signed_in();
base::Result<AccessToken> session_refresh(bool force);
base::Result<AccessToken> fresh_access_token();
nlohmann::json sign_in_status();
std::optional<std::string> signed_in_email();
// The application data folder ("ai.zuvo.hub" in the roaming folder) joined with "identity";
// none when the folder cannot be resolved.
std::optional<std::filesystem::path> identity_folder();

}  // namespace zuvo::hub::platform
