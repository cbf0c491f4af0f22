#pragma once
// SignInRecord: the saved sign-in and at most one sign-in attempt in progress, with the three
// protected files that keep them across restarts ("session", "pending", "cancelled"). Every step
// of an attempt names its attempt id and the generation of the saved sign-in it started from; a
// step whose ids no longer match is refused, so a cancelled, replaced or outrun attempt can never
// overwrite the saved sign-in. No network input or output happens here.
//
// Not synchronised: the owner holds its sign-in lock around every call and releases it during
// network requests. Times are whole seconds since 1970.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "desktop/identity/clerk_flow/sign_in_files.h"
#include "desktop/identity/clerk_hosted/provider_client.h"
#include "desktop/identity/clerk_hosted/sign_in_error.h"

namespace zuvo::desktop::identity {

enum class SignInPhase : std::uint8_t { preparing = 0, browser = 1, exchanging = 2, verifying = 3, committing = 4 };
std::string_view phase_name(SignInPhase phase);  // "preparing", "browser", ...

// The "cancelled" marker: SHA-256 of the state text, 64 upper-case hexadecimal characters.
std::string state_digest(std::string_view state);

class SignInRecord {
 public:
  // `saved` as read at start-up; `unread` when its file could not be read then.
  explicit SignInRecord(SignInStore store, std::optional<Credential> saved = std::nullopt, bool unread = false);

  struct Begun {
    std::uint64_t attempt_id = 0;
    std::uint64_t generation = 0;
    std::optional<Credential> taken{};  // the saved sign-in taken away; its provider session is to be removed
  };
  // Refused with finishing (an attempt is past "browser") or signed_in (`refuse`).
  SignInResult<Begun> begin_sign_in(bool refuse, std::int64_t now);
  // A recent sign-in of `account`, keeping the saved sign-in until the commit. Refused with
  // finishing, or superseded unless the saved sign-in has that AccountId.
  SignInResult<Begun> begin_sign_in_again(std::string_view account, std::int64_t now);
  // Writes the "pending" file; superseded or storage.
  SignInResult<void> store_pending(std::uint64_t attempt_id, std::uint64_t generation, Pending pending);

  struct Accepted {
    Pending pending;
    base::SecretString nonce;
    std::string created_session_id;
    std::uint64_t attempt_id = 0;
    std::uint64_t generation = 0;
  };
  // The browser's callback for the attempt in "browser"; every refusal is no_match.
  SignInResult<Accepted> accept_callback(std::string_view callback_url, std::string_view redirect_url,
                                         std::int64_t now);
  // Keeps the attempt's result (phase "verifying"); false when the ids do not match.
  bool keep_attempt_credential(std::uint64_t attempt_id, std::uint64_t generation, Credential credential);
  // Saves the attempt's credential; superseded, other_account or storage.
  SignInResult<Credential> commit_sign_in(std::uint64_t attempt_id, std::uint64_t generation);
  // Undoes a commit whose account session the hub could not take in.
  void restore_previous_credential(std::uint64_t attempt_id, std::uint64_t generation_before,
                                   const Credential& committed);

  enum class CancelResult { nothing_to_cancel, cancelled, cancelled_not_recorded, too_late };
  CancelResult cancel_sign_in();

  // Reads the "session" file when it is still unread; storage when it cannot be read.
  SignInResult<void> load_saved_credential();
  // Keeps a rotated client token or a new developer account; superseded or storage.
  SignInResult<void> replace_saved_credential(std::uint64_t generation, Credential credential);
  // Sign-out: forgets everything and answers the credential that was saved.
  std::optional<Credential> clear_sign_in();
  // Removes the "pending" file, or disowns it with the "cancelled" marker; true when either worked.
  bool retire_pending(std::string_view state);
  // The sign-in operation is over; drops the attempt when it is still this one.
  void end_attempt(std::uint64_t attempt_id);

  const std::optional<Credential>& saved() const { return saved_; }
  std::uint64_t generation() const { return generation_; }
  bool unread() const { return unread_; }
  bool has_attempt() const { return attempt_.has_value(); }
  std::optional<SignInPhase> phase() const;
  std::uint64_t attempt_id() const { return attempt_id_; }
  std::int64_t deadline() const { return deadline_; }
  bool developer_marker_failed() const { return developer_marker_failed_; }
  void set_developer_marker_failed() { developer_marker_failed_ = true; }
  const SignInStore& store() const { return store_; }

 private:
  struct Attempt {
    std::optional<Pending> pending;
    std::optional<Credential> credential;
    std::optional<std::string> required_account;
    std::optional<Credential> previous;
  };

  bool matches(std::uint64_t attempt_id, std::uint64_t generation) const;
  bool finishing() const;
  void drop_attempt_retiring_pending();
  void start_attempt(std::optional<std::string> required_account, std::int64_t now);
  bool write_session(const Credential& credential);

  SignInStore store_;
  std::optional<Credential> saved_;
  std::optional<Attempt> attempt_;
  std::uint64_t attempt_id_ = 0;
  std::int64_t deadline_ = 0;
  SignInPhase phase_ = SignInPhase::preparing;
  std::uint64_t generation_ = 0;
  std::uint64_t attempt_counter_ = 0;
  bool unread_ = false;
  bool developer_marker_failed_ = false;
};

}  // namespace zuvo::desktop::identity
