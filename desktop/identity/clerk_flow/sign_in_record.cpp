#include "desktop/identity/clerk_flow/sign_in_record.h"

#include "desktop/identity/clerk_flow/attempt_secrets.h"
#include "base/digest.h"

namespace zuvo::desktop::identity {
namespace {

constexpr std::string_view kSessionFile = "session";
constexpr std::string_view kPendingFile = "pending";
constexpr std::string_view kCancelledFile = "cancelled";

std::unexpected<SignInError> refused(SignInRefusal why) { return std::unexpected(SignInError::refused(why)); }

// Byte-equal account subjects; an absent one matches nothing.
bool has_account(const Credential& credential, const std::optional<std::string>& account) {
  return credential.account_id.has_value() && account.has_value() && *credential.account_id == *account;
}

}  // namespace

std::string_view phase_name(SignInPhase phase) {
  switch (phase) {
    case SignInPhase::preparing: return "preparing";
    case SignInPhase::browser: return "browser";
    case SignInPhase::exchanging: return "exchanging";
    case SignInPhase::verifying: return "verifying";
    case SignInPhase::committing: return "committing";
  }
  return "preparing";
}

std::string state_digest(std::string_view state) { return base::sha256_hex(state, /*upper=*/true); }

SignInRecord::SignInRecord(SignInStore store, std::optional<Credential> saved, bool unread)
    : store_(std::move(store)), saved_(std::move(saved)), unread_(unread) {}

std::optional<SignInPhase> SignInRecord::phase() const {
  if (!attempt_) return std::nullopt;
  return phase_;
}

bool SignInRecord::matches(std::uint64_t attempt_id, std::uint64_t generation) const {
  return attempt_ && attempt_id_ == attempt_id && generation_ == generation;
}

bool SignInRecord::finishing() const { return attempt_ && phase_ >= SignInPhase::exchanging; }

void SignInRecord::drop_attempt_retiring_pending() {
  if (!attempt_) return;
  auto pending = std::move(attempt_->pending);
  attempt_.reset();
  if (pending) (void)retire_pending(pending->state);
}

void SignInRecord::start_attempt(std::optional<std::string> required_account, std::int64_t now) {
  ++attempt_counter_;
  attempt_ = Attempt{};
  attempt_->required_account = std::move(required_account);
  attempt_id_ = attempt_counter_;
  deadline_ = now + kAttemptLifetimeSeconds;
  phase_ = SignInPhase::preparing;
}

bool SignInRecord::write_session(const Credential& credential) {
  return store_file_write(store_, kSessionFile, hub::platform::write_credential(credential)).has_value();
}

SignInResult<SignInRecord::Begun> SignInRecord::begin_sign_in(bool refuse, std::int64_t now) {
  if (finishing()) return refused(SignInRefusal::finishing);
  if (refuse) return refused(SignInRefusal::signed_in);
  drop_attempt_retiring_pending();
  std::optional<Credential> taken = std::exchange(saved_, std::nullopt);
  if (taken || unread_) {
    ++generation_;
    unread_ = false;
    (void)store_file_remove(store_, kSessionFile);
  }
  start_attempt(std::nullopt, now);
  return Begun{attempt_id_, generation_, std::move(taken)};
}

SignInResult<SignInRecord::Begun> SignInRecord::begin_sign_in_again(std::string_view account, std::int64_t now) {
  if (finishing()) return refused(SignInRefusal::finishing);
  if (!saved_ || !has_account(*saved_, std::string(account))) return refused(SignInRefusal::superseded);
  drop_attempt_retiring_pending();
  start_attempt(std::string(account), now);
  return Begun{attempt_id_, generation_, std::nullopt};
}

SignInResult<void> SignInRecord::store_pending(std::uint64_t attempt_id, std::uint64_t generation, Pending pending) {
  if (!matches(attempt_id, generation)) return refused(SignInRefusal::superseded);
  if (!store_file_write(store_, kPendingFile, hub::platform::write_pending(pending))) {
    return refused(SignInRefusal::storage);
  }
  deadline_ = pending.created_at + kAttemptLifetimeSeconds;
  attempt_->pending = std::move(pending);
  phase_ = SignInPhase::browser;
  return {};
}

SignInResult<SignInRecord::Accepted> SignInRecord::accept_callback(std::string_view callback_url,
                                                                   std::string_view redirect_url, std::int64_t now) {
  const auto no_match = refused(SignInRefusal::no_match);
  if (!attempt_ || !attempt_->required_account) {
    if (saved_ || !attempt_ || unread_) return no_match;
  } else if (!saved_ || !has_account(*saved_, attempt_->required_account)) {
    return no_match;
  }
  if (phase_ != SignInPhase::browser || now > deadline_ || !attempt_->pending) return no_match;
  auto values = check_sign_in_callback(callback_url, redirect_url, *attempt_->pending, now);
  if (!values) return no_match;
  phase_ = SignInPhase::exchanging;
  (void)retire_pending(attempt_->pending->state);
  return Accepted{*attempt_->pending, std::move(values->nonce), std::move(values->created_session_id), attempt_id_,
                  generation_};
}

bool SignInRecord::keep_attempt_credential(std::uint64_t attempt_id, std::uint64_t generation, Credential credential) {
  if (!matches(attempt_id, generation)) return false;
  phase_ = SignInPhase::verifying;
  attempt_->credential = std::move(credential);
  return true;
}

SignInResult<Credential> SignInRecord::commit_sign_in(std::uint64_t attempt_id, std::uint64_t generation) {
  if (!matches(attempt_id, generation) || !attempt_->credential) return refused(SignInRefusal::superseded);
  const Credential credential = *attempt_->credential;
  const auto& required = attempt_->required_account;
  if (required) {
    if (!has_account(credential, required)) return refused(SignInRefusal::other_account);
    if (!saved_ || !has_account(*saved_, required)) return refused(SignInRefusal::superseded);
  }
  if (!write_session(credential)) return refused(SignInRefusal::storage);
  phase_ = SignInPhase::committing;
  attempt_->previous = required ? saved_ : std::optional<Credential>();
  if (required) ++generation_;
  saved_ = credential;
  unread_ = false;
  developer_marker_failed_ = false;
  return credential;
}

void SignInRecord::restore_previous_credential(std::uint64_t attempt_id, std::uint64_t generation_before,
                                               const Credential& committed) {
  std::optional<Credential> replacement;
  std::uint64_t expected = generation_before;
  if (attempt_ && attempt_id_ == attempt_id) {
    replacement = attempt_->previous;
    if (attempt_->required_account) expected = generation_before + 1;
  }
  if (generation_ != expected || !saved_ || !(*saved_ == committed)) return;
  if (!replacement) {
    saved_.reset();
    (void)store_file_remove(store_, kSessionFile);
    return;
  }
  (void)write_session(*replacement);
  saved_ = std::move(replacement);
}

SignInRecord::CancelResult SignInRecord::cancel_sign_in() {
  if (!attempt_) return CancelResult::nothing_to_cancel;
  if (phase_ == SignInPhase::committing) return CancelResult::too_late;
  auto pending = std::move(attempt_->pending);
  attempt_.reset();
  if (pending && !retire_pending(pending->state)) return CancelResult::cancelled_not_recorded;
  return CancelResult::cancelled;
}

SignInResult<void> SignInRecord::load_saved_credential() {
  if (saved_ || !unread_) return {};
  const auto read = store_file_read(store_, kSessionFile);
  if (read.outcome == StoreFileRead::Outcome::failed) return refused(SignInRefusal::storage);
  if (read.outcome == StoreFileRead::Outcome::text) {
    if (auto credential = hub::platform::read_credential(read.text)) saved_ = std::move(*credential);
  }
  unread_ = false;
  return {};
}

SignInResult<void> SignInRecord::replace_saved_credential(std::uint64_t generation, Credential credential) {
  if (generation_ != generation) return refused(SignInRefusal::superseded);
  if (!write_session(credential)) return refused(SignInRefusal::storage);
  saved_ = std::move(credential);
  unread_ = false;
  developer_marker_failed_ = false;
  return {};
}

std::optional<Credential> SignInRecord::clear_sign_in() {
  ++generation_;
  unread_ = false;
  developer_marker_failed_ = false;
  if (attempt_ && attempt_->pending) {
    drop_attempt_retiring_pending();
  } else {
    attempt_.reset();
    if (store_file_remove(store_, kPendingFile)) (void)store_file_remove(store_, kCancelledFile);
  }
  (void)store_file_remove(store_, kSessionFile);
  return std::exchange(saved_, std::nullopt);
}

bool SignInRecord::retire_pending(std::string_view state) {
  if (store_file_remove(store_, kPendingFile)) {
    (void)store_file_remove(store_, kCancelledFile);
    return true;
  }
  return store_file_write(store_, kCancelledFile, state_digest(state)).has_value();
}

void SignInRecord::end_attempt(std::uint64_t attempt_id) {
  if (attempt_ && attempt_id_ == attempt_id) attempt_.reset();
}

}  // namespace zuvo::desktop::identity
