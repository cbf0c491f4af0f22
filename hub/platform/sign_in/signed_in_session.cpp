#include "hub/platform/sign_in/signed_in_session.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "desktop/identity/clerk_flow/attempt_secrets.h"
#include "desktop/identity/clerk_hosted/account_session.h"
#include "desktop/identity/clerk_hosted/provider_replies.h"
#include "desktop/identity/hosted_session/hosted_item_files.h"
#include "hub/context/app_identity.h"
#include "hub/platform/build_channel.h"
#include "hub/platform/command/command_runtime.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/files/known_folders.h"

namespace zuvo::hub::platform {

namespace id = desktop::identity;
using id::SignInError;
using id::SignInRefusal;

namespace {

constexpr std::int64_t kFreshTokenSeconds = 60;

base::Error not_set_up() { return base::Error{"not_signed_in", "sign-in is not set up"}; }
base::Error nobody() { return base::Error{"not_signed_in", "nobody is signed in"}; }
base::Error session_ended() { return base::Error{"not_signed_in", "the session has ended"}; }
base::Error unreadable() { return base::Error{"storage", "the saved sign-in cannot be read right now"}; }

// A reply without a client token cannot start a sign-in.
id::SignInResult<std::pair<std::string, std::string>> new_client(const id::IdentityConfig& config,
                                                                 id::HttpTransport& http) {
  auto reply = id::provider_request(config, http, "GET", "/v1/client", std::nullopt, std::nullopt, std::nullopt);
  if (!reply) return std::unexpected(reply.error());
  auto client_id = id::read_client_id(reply->body);
  if (!client_id) return std::unexpected(client_id.error());
  if (!reply->token || reply->token->find_first_not_of(" \t") == std::string::npos) {
    return std::unexpected(SignInError::malformed());
  }
  return std::pair{*reply->token, *client_id};
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// ---- helpers

base::Error sign_in_error_to_command_error(const SignInError& error) {
  switch (error.kind) {
    case SignInError::Kind::refused:
      switch (error.refusal) {
        case SignInRefusal::finishing: return {"finishing", "sign-in is finishing"};
        case SignInRefusal::signed_in: return {"signed_in", "sign out first"};
        case SignInRefusal::superseded: return {"cancelled", "the sign-in was cancelled or replaced"};
        case SignInRefusal::no_match: return {"no_match", "that sign-in was not started here"};
        case SignInRefusal::storage: return unreadable();
        case SignInRefusal::other_account: return {"other_account", "that sign-in was to another account"};
      }
      break;
    case SignInError::Kind::session_rejected: return session_ended();
    case SignInError::Kind::malformed:
    case SignInError::Kind::provider: return {"service", "the account service answered unexpectedly"};
    case SignInError::Kind::company_account: return {"company_account", "company accounts aren\u2019t supported yet"};
    case SignInError::Kind::network: return {"offline", "the account service could not be reached"};
    case SignInError::Kind::not_adopted: return {"cancelled", "the account was not saved"};
  }
  return {"service", "the account service answered unexpectedly"};
}

std::string sign_in_error_code(const SignInError& error) {
  switch (error.kind) {
    case SignInError::Kind::refused: return "refused=" + std::string(id::refusal_name(error.refusal));
    case SignInError::Kind::session_rejected: return "session_rejected";
    case SignInError::Kind::malformed: return "malformed";
    case SignInError::Kind::provider: {
      std::string codes;
      for (std::size_t i = 0; i < error.codes.size() && i < 4; ++i) codes += (i ? "," : "") + error.codes[i];
      return fmt::format("provider status={} codes={}", error.status, codes.empty() ? "none" : codes);
    }
    case SignInError::Kind::company_account: return "company_account";
    case SignInError::Kind::network: return "network";
    case SignInError::Kind::not_adopted: return "not_adopted";
  }
  return "malformed";
}

std::string account_label(bool signed_in, const std::optional<std::string>& email) {
  if (!signed_in) return "Sign in";
  if (!email) return "Account";
  return email->substr(0, email->find('@'));
}

std::string account_initials(bool signed_in, const std::optional<std::string>& email) {
  if (!signed_in) return "?";
  const std::string local = email ? email->substr(0, email->find('@')) : std::string();
  for (char c : local) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      return std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
  }
  return "?";
}

void note_ended_sign_in(const std::filesystem::path& folder, std::string_view account) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !base::write_file_atomically(folder / kEndedSignInFile, account)) {
    stage_log_write("sign-in", "session ended: its account was not noted for the next sign-in");
  }
}

// ---- SignIn

namespace {

// The access token the snapshot holds, with its expiry in whole wall seconds.
std::optional<AccessToken> token_of(const id::HostedSnapshot& snapshot, const id::HostedTimes& times) {
  if (!snapshot.access_token) return std::nullopt;
  double expiry = 0;
  if (snapshot.expires_at) {
    expiry = *snapshot.expires_at;
  } else if (snapshot.local_deadline) {
    expiry = times.wall + (*snapshot.local_deadline - times.monotonic);
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(expiry)) return std::nullopt;
  return AccessToken{std::string(snapshot.access_token->view()), static_cast<std::int64_t>(std::floor(expiry))};
}

std::optional<SessionKey> key_of(const id::HostedSnapshot& snapshot) {
  if (!snapshot.restored || !snapshot.user) return std::nullopt;
  return SessionKey{*snapshot.user, snapshot.binding_epoch};
}

id::TokenSet token_set(const id::AccountSession& session, const Credential& credential) {
  return id::TokenSet{.access_token = base::SecretString(session.token),
                      .refresh_token = base::SecretString(credential.device_token),
                      .session_id = credential.session_id,
                      .user = session.subject,
                      .expires_at = static_cast<double>(session.expires_at),
                      .lifetime_seconds = std::nullopt};
}

}  // namespace

struct SignIn::Exchanged {
  id::AccountSession session;
  Credential credential;  // as saved after the exchange
};

SignIn::SignIn(SignInOptions options, id::SignInRecord record)
    : options_(std::move(options)),
      store_{options_.identity_folder, options_.config.key_digest, options_.protect.get()},
      items_(id::make_hosted_item_files(
          id::SignInStore{options_.identity_folder, id::hosted_session_config().application_name,
                          options_.protect.get()})),
      record_(std::move(record)) {}

std::shared_ptr<SignIn> SignIn::open(SignInOptions options) {
  const auto started = std::chrono::steady_clock::now();
  const id::SignInStore store{options.identity_folder, options.config.key_digest, options.protect.get()};
  std::optional<Credential> saved;
  bool unread = false;
  const auto session = id::store_file_read(store, "session");
  if (session.outcome == id::StoreFileRead::Outcome::failed) {
    unread = true;
  } else if (session.outcome == id::StoreFileRead::Outcome::text) {
    if (auto read = read_credential(session.text)) saved = std::move(*read);
  }
  std::shared_ptr<SignIn> self(new SignIn(std::move(options), id::SignInRecord(store, saved, unread)));
  const std::int64_t now = self->now();

  // A browser sign-in that was under way when the hub stopped carries on for its lifetime.
  const auto pending_file = id::store_file_read(store, "pending");
  if (pending_file.outcome == id::StoreFileRead::Outcome::text) {
    if (auto pending = read_pending(pending_file.text)) {
      const auto cancelled = id::store_file_read(store, "cancelled");
      const bool disowned = cancelled.outcome == id::StoreFileRead::Outcome::text &&
                            cancelled.text == id::state_digest(pending->state);
      const bool keep = !saved && !unread && !pending->state.empty() && !pending->verifier.empty() &&
                        !pending->device_token.empty() && !pending->client_id.empty() &&
                        now >= pending->created_at - id::kCallbackEarlySeconds &&
                        now <= pending->created_at + id::kAttemptLifetimeSeconds && !disowned;
      bool kept = false;
      if (keep) {
        // The attempt's deadline counts from the Pending's creation.
        if (auto begun = self->record_.begin_sign_in(false, pending->created_at)) {
          kept = self->record_.store_pending(begun->attempt_id, begun->generation, *pending).has_value();
        }
      }
      if (!kept) (void)self->record_.retire_pending(pending->state);
    }
  }
  {
    std::lock_guard lock(self->identity_mu_);
    self->create_identity_session(saved);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  stage_log_write("sign-in store", "opened", static_cast<std::uint64_t>(ms.count()));
  return self;
}

void SignIn::create_identity_session(const std::optional<Credential>& saved) {
  std::optional<id::SavedSignIn> handed;
  if (saved) handed = id::SavedSignIn{base::SecretString(saved->device_token), saved->session_id};
  auto created = id::HostedSession::create(id::hosted_session_config(), *items_, handed);
  if (!created) {
    hosted_.reset();
    return;
  }
  hosted_.emplace(std::move(*created));
  if (saved) {
    const std::optional<std::string> account = saved->account_id;
    (void)hosted_->step(id::Restore{saved->session_id, account});
  }
  renewal_done_.notify_all();
}

std::int64_t SignIn::now() const {
  if (options_.now) return options_.now();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : seconds;
}

id::HostedTimes SignIn::times() const {
  const auto mono = std::chrono::steady_clock::now().time_since_epoch();
  return id::HostedTimes{static_cast<double>(now()), std::chrono::duration<double>(mono).count()};
}

AccountResets& SignIn::resets() const { return options_.resets ? *options_.resets : account_resets(); }

base::Result<std::unique_ptr<id::BlockingHttpClient>> SignIn::http() const {
  auto built = id::build_http_client(options_.transport);
  if (!built) return std::unexpected(base::Error{"offline", "no HTTP client"});
  return built;
}

void SignIn::notify() const {
  if (options_.changed) options_.changed(sign_in_status());
}

void SignIn::set_last_failure(std::optional<std::string> kind) {
  std::lock_guard lock(failure_mu_);
  last_failure_ = std::move(kind);
}

SessionLookup SignIn::current_session() const {
  {
    std::lock_guard lock(identity_mu_);
    if (hosted_) {
      const auto snapshot = hosted_->snapshot();
      if (snapshot.restored) {
        if (auto key = key_of(snapshot)) return {SessionLookupKind::signed_in, std::move(key)};
        return {SessionLookupKind::unreadable, std::nullopt};
      }
    }
  }
  std::lock_guard lock(record_mu_);
  return {record_.unread() ? SessionLookupKind::unreadable : SessionLookupKind::nobody, std::nullopt};
}

std::optional<SessionKey> SignIn::session_if_signed_in() const {
  std::lock_guard lock(identity_mu_);
  return hosted_ ? key_of(hosted_->snapshot()) : std::nullopt;
}

base::Result<SessionKey> SignIn::require_session() {
  auto lookup = current_session();
  if (lookup.kind == SessionLookupKind::unreadable) {
    if (auto renewed = session_refresh(true); !renewed) return std::unexpected(renewed.error());
    lookup = current_session();
    if (lookup.kind == SessionLookupKind::unreadable) return std::unexpected(unreadable());
  }
  if (lookup.kind == SessionLookupKind::nobody) return std::unexpected(nobody());
  return *lookup.key;
}

base::Result<std::string> SignIn::require_login_binding() const {
  {
    std::lock_guard lock(identity_mu_);
    if (hosted_) {
      const auto snapshot = hosted_->snapshot();
      if (snapshot.restored && snapshot.login_binding) return *snapshot.login_binding;
    }
  }
  if (current_session().kind == SessionLookupKind::nobody) return std::unexpected(nobody());
  return std::unexpected(unreadable());
}

SignIn::Renewal SignIn::renew_identity_session(bool force) {
  std::unique_lock lock(identity_mu_);
  if (!hosted_) return Renewal{.kind = Renewal::Kind::ended};
  const auto at = times();
  id::HostedStep step = hosted_->step(id::EnsureToken{at, force});
  if (auto* use = std::get_if<id::UseToken>(&step.output)) {
    if (auto token = token_of(step.snapshot, at)) return Renewal{.kind = Renewal::Kind::token, .token = *token};
    return Renewal{.kind = Renewal::Kind::token, .token = AccessToken{std::string(use->access_token.view()), 0}};
  }
  if (auto* none = std::get_if<id::NoSession>(&step.output)) {
    renewal_done_.notify_all();
    return Renewal{.kind = Renewal::Kind::ended, .dropped = none->dropped};
  }
  if (std::holds_alternative<id::StoreFailed>(step.output)) return Renewal{.kind = Renewal::Kind::store_failed};
  if (auto* await = std::get_if<id::AwaitRefresh>(&step.output)) {
    const std::uint64_t awaited = await->request_id;
    renewal_done_.wait(lock, [&] { return !hosted_ || hosted_->snapshot().in_flight != awaited; });
    if (last_renewal_ && last_renewal_->first == awaited) return last_renewal_->second;
    // The renewal was overtaken (a sign-in or a sign-out): the session as it is now.
    if (hosted_) {
      const auto snapshot = hosted_->snapshot();
      if (auto token = token_of(snapshot, times()); token && snapshot.restored) {
        return Renewal{.kind = Renewal::Kind::token, .token = *token};
      }
    }
    return Renewal{.kind = Renewal::Kind::ended};
  }
  if (auto* needed = std::get_if<id::RefreshNeeded>(&step.output)) {
    const std::uint64_t request = needed->request_id;
    lock.unlock();
    return renew_over_network(request);
  }
  return Renewal{.kind = Renewal::Kind::failed, .error = unreadable()};
}

SignIn::Renewal SignIn::renew_over_network(std::uint64_t request_id) {
  std::lock_guard end_lock(session_end_mu_);
  // The network part runs without the identity lock; waiters block on the in-flight request.
  std::optional<id::HostedInput> input;
  Renewal failed{.kind = Renewal::Kind::failed};
  auto client = http();
  if (!client) {
    failed.error = client.error();
    input = id::CancelRefresh{request_id};
  } else {
    auto exchanged = saved_session_exchange(**client);
    if (exchanged) {
      input = id::RefreshReply{request_id, times(), token_set(exchanged->session, exchanged->credential)};
    } else if (exchanged.error().kind == SignInError::Kind::session_rejected) {
      input = id::RefreshReply{request_id, times(), id::RefreshError{401, "session_not_found"}};
    } else if (exchanged.error().kind == SignInError::Kind::refused &&
               exchanged.error().refusal == SignInRefusal::storage) {
      failed.kind = Renewal::Kind::store_failed;
      input = id::CancelRefresh{request_id};
    } else {
      failed.error = sign_in_error_to_command_error(exchanged.error());
      input = id::RefreshReply{request_id, times(), id::RefreshError{0, sign_in_error_code(exchanged.error())}};
    }
  }

  std::lock_guard lock(identity_mu_);
  Renewal outcome = failed;
  if (hosted_) {
    const bool held = hosted_->snapshot().restored;
    const auto at = times();
    id::HostedStep step = hosted_->step(std::move(*input));
    if (std::holds_alternative<id::TokenRefreshed>(step.output)) {
      outcome = Renewal{.kind = Renewal::Kind::token, .token = token_of(step.snapshot, at).value_or(AccessToken{})};
    } else if (std::holds_alternative<id::SessionEnded>(step.output)) {
      outcome = Renewal{.kind = Renewal::Kind::ended, .dropped = held};
    } else if (std::holds_alternative<id::StoreFailed>(step.output)) {
      outcome = Renewal{.kind = Renewal::Kind::store_failed};
    } else if (std::holds_alternative<id::Rejected>(step.output)) {
      outcome = Renewal{.kind = Renewal::Kind::failed, .error = sign_in_error_to_command_error(SignInError::malformed())};
    } else if (std::holds_alternative<id::ReplyIgnored>(step.output)) {
      // A sign-in or sign-out overtook this renewal: answer with the session as it is now.
      if (auto token = token_of(step.snapshot, at); token && step.snapshot.restored) {
        outcome = Renewal{.kind = Renewal::Kind::token, .token = *token};
      } else {
        outcome = Renewal{.kind = Renewal::Kind::ended};
      }
    }
  } else {
    outcome = Renewal{.kind = Renewal::Kind::ended};
  }
  last_renewal_ = std::pair{request_id, outcome};
  renewal_done_.notify_all();
  return outcome;
}

id::SignInResult<SignIn::Exchanged> SignIn::saved_session_exchange(id::HttpTransport& transport) {
  std::optional<Credential> credential;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(record_mu_);
    if (auto loaded = record_.load_saved_credential(); !loaded) return std::unexpected(loaded.error());
    credential = record_.saved();
    generation = record_.generation();
  }
  if (!credential) return std::unexpected(SignInError::session_rejected());
  Credential latest = *credential;
  auto saver = [&](const Credential& rotated) -> id::SignInResult<void> {
    std::lock_guard lock(record_mu_);
    auto replaced = record_.replace_saved_credential(generation, rotated);
    if (replaced) latest = rotated;
    return replaced;
  };
  auto session = id::exchange_account_session(options_.config, transport, *credential, saver);
  if (!session) return std::unexpected(session.error());
  if (!latest.account_id || *latest.account_id != session->subject) {
    latest.account_id = session->subject;
    latest.developer_account = std::nullopt;
    std::lock_guard lock(record_mu_);
    if (auto replaced = record_.replace_saved_credential(generation, latest); !replaced) {
      return std::unexpected(replaced.error());
    }
  }
  return Exchanged{std::move(*session), std::move(latest)};
}

base::Result<AccessToken> SignIn::session_refresh(bool force) {
  const std::optional<SessionKey> held_before = session_if_signed_in();
  bool unread = false;
  {
    std::lock_guard lock(record_mu_);
    unread = record_.unread();
  }
  if (unread) {
    // The saved sign-in could not be read at start-up: read it now and restore the session from it.
    std::optional<Credential> saved;
    {
      std::lock_guard lock(record_mu_);
      if (!record_.load_saved_credential()) return std::unexpected(unreadable());
      saved = record_.saved();
    }
    std::lock_guard lock(identity_mu_);
    create_identity_session(saved);
  }

  const Renewal renewed = renew_identity_session(force);
  switch (renewed.kind) {
    case Renewal::Kind::token:
      if (is_developer_channel_build() && held_before) {
        const auto now_key = session_if_signed_in();
        if (!now_key || now_key->account != held_before->account) {
          resets().run(AccountReset::approved_session_changed);
        }
      }
      return renewed.token;
    case Renewal::Kind::ended:
      if (renewed.dropped) expiry_clean_up(held_before);
      return std::unexpected(session_ended());
    case Renewal::Kind::store_failed: return std::unexpected(unreadable());
    case Renewal::Kind::failed: break;
  }
  return std::unexpected(renewed.error);
}

base::Result<AccessToken> SignIn::fresh_access_token() {
  std::optional<AccessToken> held;
  {
    std::lock_guard lock(identity_mu_);
    if (hosted_) held = token_of(hosted_->snapshot(), times());
  }
  const std::int64_t at = now();
  auto renew_in_background = [this] {
    if (background_renewal_.exchange(true)) return;
    // The job keeps the state alive; its result is dropped (the next caller meets it again).
    post_blocking_job([self = weak_from_this()] {
      if (auto alive = self.lock()) {
        (void)alive->session_refresh(true);
        alive->background_renewal_ = false;
      }
    });
  };
  if (held && held->expires_at > at) {
    if (held->expires_at - at < kFreshTokenSeconds) renew_in_background();
    return *held;
  }
  auto renewed = session_refresh(true);
  if (renewed && renewed->expires_at - now() < kFreshTokenSeconds) renew_in_background();
  return renewed;
}

void SignIn::expiry_clean_up(const std::optional<SessionKey>& held_before) {
  bool gone = false;
  {
    std::lock_guard end_lock(session_end_mu_);
    {
      std::lock_guard lock(identity_mu_);
      gone = !hosted_ || !hosted_->snapshot().restored;
    }
    if (gone) {
      std::lock_guard lock(record_mu_);
      (void)record_.clear_sign_in();
    }
  }
  if (!gone) return;  // another sign-in has taken over
  if (held_before) {
    resets().signed_out("session_expired");
    note_ended_sign_in(options_.identity_folder, held_before->account);
  }
  for (const auto reset : {AccountReset::settings_on_sign_out, AccountReset::session_store_update,
                           AccountReset::forget_account_view, AccountReset::forget_account_picture}) {
    resets().run(reset);
  }
  notify();
  resets().run(AccountReset::approved_session_changed);
}

std::string SignIn::record_detail() const {
  const auto status = sign_in_status();
  std::lock_guard lock(record_mu_);
  return fmt::format("phase={} saved={} unreadable={}",
                     status["phase"].is_string() ? status["phase"].get<std::string>() : "none",
                     record_.saved().has_value(), record_.unread());
}

nlohmann::json SignIn::sign_in_status() const {
  std::lock_guard lock(record_mu_);
  const bool signed_in = record_.saved().has_value() || record_.unread();
  std::optional<std::string> phase;
  if (const auto current = record_.phase()) {
    const bool early = *current == id::SignInPhase::preparing || *current == id::SignInPhase::browser;
    if (!early || now() <= record_.deadline()) phase = std::string(id::phase_name(*current));
  }
  std::optional<std::string> email;
  std::optional<std::string> way;
  if (record_.saved()) {
    email = record_.saved()->email;
    way = record_.saved()->sign_in_way;
  }
  nlohmann::json status;
  status["available"] = true;
  status["signedIn"] = signed_in;
  status["phase"] = phase ? nlohmann::json(*phase) : nlohmann::json(nullptr);
  status["email"] = email ? nlohmann::json(*email) : nlohmann::json(nullptr);
  status["label"] = account_label(signed_in, email);
  status["initials"] = account_initials(signed_in, email);
  status["picture"] = nullptr;
  status["signedInWith"] = signed_in ? nlohmann::json(id::sign_in_way_text(way)) : nlohmann::json(nullptr);
  status["lastFailure"] = nullptr;
  if (!signed_in && (!phase || *phase == "browser")) {
    std::lock_guard failure(failure_mu_);
    if (last_failure_) status["lastFailure"] = *last_failure_;
  }
  return status;
}

std::optional<std::string> SignIn::signed_in_email() const {
  std::lock_guard lock(record_mu_);
  if (!record_.saved()) return std::nullopt;
  return record_.saved()->email;
}

base::Status SignIn::start_sign_in(const std::function<base::Status(std::string_view)>& open_browser) {
  set_last_failure(std::nullopt);
  std::optional<id::SignInRecord::Begun> begun;
  auto fail = [&](const base::Error& error, const std::string& code) -> base::Status {
    if (begun) {
      std::lock_guard lock(record_mu_);
      record_.end_attempt(begun->attempt_id);
    }
    stage_log_write("sign-in start failed", code);
    notify();
    return std::unexpected(error);
  };
  auto fail_sign_in = [&](const SignInError& error) {
    return fail(sign_in_error_to_command_error(error), sign_in_error_code(error));
  };
  std::optional<SignInError> refused;
  {
    std::lock_guard end_lock(session_end_mu_);
    const bool signed_in = session_if_signed_in().has_value();
    std::lock_guard lock(record_mu_);
    auto started = record_.begin_sign_in(signed_in || record_.saved().has_value(), now());
    if (started) {
      begun = std::move(*started);
    } else {
      refused = started.error();
    }
  }
  if (refused) return fail_sign_in(*refused);
  notify();
  auto client = http();
  if (!client) return fail(client.error(), "no_http_client");
  id::HttpTransport& transport = **client;
  if (begun->taken) (void)id::remove_provider_session(options_.config, transport, *begun->taken);

  auto fresh = new_client(options_.config, transport);
  if (!fresh) return fail_sign_in(fresh.error());
  Pending pending = id::new_pending(fresh->first, fresh->second, now());
  auto hosted = id::provider_request(options_.config, transport, "POST", "/v1/client/hosted_auth",
                                     pending.device_token, pending.client_id,
                                     id::hosted_auth_form(id::kSignInRedirectUrl, pending));
  if (!hosted) return fail_sign_in(hosted.error());
  if (hosted->token) pending.device_token = *hosted->token;
  auto page = id::read_hosted_auth_url(hosted->body);
  if (!page) return fail_sign_in(page.error());
  {
    std::lock_guard lock(record_mu_);
    if (auto stored = record_.store_pending(begun->attempt_id, begun->generation, pending); !stored) {
      return fail_sign_in(stored.error());
    }
  }
  if (auto opened = open_browser(*page); !opened) {
    return fail(base::Error{"browser", "the browser could not be opened"}, "browser");
  }
  notify();
  return {};
}

base::Status SignIn::complete_sign_in(std::string_view callback_url) {
  std::optional<id::SignInRecord::Accepted> accepted;
  std::optional<Credential> completed;
  auto fail = [&](const SignInError& error, std::optional<id::HttpTransport*> transport = std::nullopt) {
    if (accepted) {
      std::lock_guard lock(record_mu_);
      record_.end_attempt(accepted->attempt_id);
    }
    // The provider session made for a sign-in that did not land is not left behind.
    if (completed && transport) (void)id::remove_provider_session(options_.config, **transport, *completed);
    const base::Error command = sign_in_error_to_command_error(error);
    set_last_failure(command.code);
    stage_log_write("sign-in callback error", sign_in_error_code(error));
    notify();
    return base::Status(std::unexpected(command));
  };
  id::SignInResult<id::SignInRecord::Accepted> taken = [&] {
    std::lock_guard lock(record_mu_);
    return record_.accept_callback(callback_url, id::kSignInRedirectUrl, now());
  }();
  if (!taken) return fail(taken.error());
  accepted = std::move(*taken);
  notify();
  auto client = http();
  if (!client) {
    std::lock_guard lock(record_mu_);
    record_.end_attempt(accepted->attempt_id);
    set_last_failure("offline");
    return std::unexpected(client.error());
  }
  id::HttpTransport& transport = **client;
  Pending& pending = accepted->pending;
  auto reply = id::provider_request(options_.config, transport, "POST", "/v1/client", pending.device_token,
                                    pending.client_id, id::completion_form(accepted->nonce.view(), pending.verifier));
  if (!reply) return fail(reply.error());
  if (reply->token) pending.device_token = *reply->token;
  auto credential = id::read_signed_in_credential(reply->body, accepted->created_session_id, pending.device_token);
  if (!credential) return fail(credential.error());
  completed = *credential;

  const auto attempt_id = accepted->attempt_id;
  const auto generation = accepted->generation;
  auto keep = [&](const Credential& c) -> id::SignInResult<void> {
    std::lock_guard lock(record_mu_);
    if (!record_.keep_attempt_credential(attempt_id, generation, c)) {
      return std::unexpected(SignInError::refused(SignInRefusal::superseded));
    }
    return {};
  };
  if (auto kept = keep(*credential); !kept) return fail(kept.error(), &transport);
  auto session = id::exchange_account_session(options_.config, transport, *credential, [&](const Credential& c) {
    completed = c;
    return keep(c);
  });
  if (!session) return fail(session.error(), &transport);
  completed->account_id = session->subject;
  if (auto kept = keep(*completed); !kept) return fail(kept.error(), &transport);

  std::optional<SignInError> not_committed;
  {
    std::lock_guard end_lock(session_end_mu_);
    id::SignInResult<Credential> committed = [&] {
      std::lock_guard lock(record_mu_);
      return record_.commit_sign_in(attempt_id, generation);
    }();
    if (committed) {
      bool adopted = false;
      {
        std::lock_guard lock(identity_mu_);
        if (hosted_) {
          const auto step = hosted_->step(id::SignedInTokens{token_set(*session, *committed), times()});
          adopted = std::holds_alternative<id::TokensStored>(step.output);
        }
        renewal_done_.notify_all();
      }
      std::lock_guard lock(record_mu_);
      if (!adopted) {
        // The hosted session could not keep the sign-in: the saved one stays as it was.
        record_.restore_previous_credential(attempt_id, generation, *committed);
        not_committed = SignInError{SignInError::Kind::not_adopted};
      }
      record_.end_attempt(attempt_id);
    } else {
      not_committed = committed.error();
    }
  }
  if (not_committed) return fail(*not_committed, &transport);
  set_last_failure(std::nullopt);
  apply_account_change_rule(session->subject);
  stage_log_write("sign-in", "signed in");
  notify();
  resets().run(AccountReset::session_store_update);
  if (is_developer_channel_build()) resets().run(AccountReset::approved_session_changed);
  return {};
}

// The account of an ended session: when another account now signs in on this PC, the ended
// account's local data leaves it.
void SignIn::apply_account_change_rule(std::string_view account) {
  const auto note_path = options_.identity_folder / kEndedSignInFile;
  std::ifstream note(note_path, std::ios::binary);
  if (!note) return;
  const std::string ended = trimmed(std::string(std::istreambuf_iterator<char>(note), {}));
  const bool read = !note.bad();
  note.close();
  if (!read) return;
  if (!ended.empty() && ended != account) {
    stage_log_write("sign-in", "another account signed in: the ended sign-in's data leaves this PC");
    resets().run(AccountReset::settings_on_sign_out);
    resets().run_account_cleanups(ended, false);
  }
  std::error_code ec;
  std::filesystem::remove(note_path, ec);
}

id::SignInRecord::CancelResult SignIn::cancel_sign_in() {
  id::SignInRecord::CancelResult result;
  {
    std::lock_guard lock(record_mu_);
    result = record_.cancel_sign_in();
  }
  notify();
  return result;
}

void SignIn::sign_out() {
  const std::optional<SessionKey> held = session_if_signed_in();
  if (held) resets().signed_out("user");
  std::optional<std::string> ended = held ? std::optional(held->account) : std::nullopt;
  if (!ended) {
    std::lock_guard lock(record_mu_);
    if (record_.saved()) ended = record_.saved()->account_id;
  }
  if (ended) {
    resets().run_account_cleanups(*ended, true);
    note_ended_sign_in(options_.identity_folder, *ended);
  }
  resets().run(AccountReset::settings_on_sign_out);
  end_provider_session();
  stage_log_write("sign-in", "signed out");
  for (const auto reset : {AccountReset::approved_session_changed, AccountReset::session_store_update,
                           AccountReset::forget_account_view, AccountReset::forget_account_picture}) {
    resets().run(reset);
  }
  notify();
}

void SignIn::end_provider_session() {
  std::optional<Credential> saved;
  {
    std::lock_guard end_lock(session_end_mu_);
    {
      std::lock_guard lock(identity_mu_);
      if (hosted_) (void)hosted_->step(id::ForgetSession{false});
      renewal_done_.notify_all();
    }
    std::lock_guard lock(record_mu_);
    saved = record_.clear_sign_in();
  }
  if (saved) {
    if (auto client = http()) (void)id::remove_provider_session(options_.config, **client, *saved);
  }
}

// ---- the context

namespace {
std::mutex g_context_mu;
std::shared_ptr<SignIn> g_context;
}  // namespace

bool set_sign_in_context(std::shared_ptr<SignIn> sign_in) {
  std::lock_guard lock(g_context_mu);
  if (g_context) return false;
  g_context = std::move(sign_in);
  return true;
}

std::shared_ptr<SignIn> sign_in_context() {
  std::lock_guard lock(g_context_mu);
  return g_context;
}

void reset_sign_in_context_for_tests() {
  std::lock_guard lock(g_context_mu);
  g_context.reset();
}

base::Result<SessionKey> require_session() {
  auto sign_in = sign_in_context();
  if (!sign_in) return std::unexpected(not_set_up());
  return sign_in->require_session();
}

std::optional<SessionKey> session_if_signed_in() {
  auto sign_in = sign_in_context();
  return sign_in ? sign_in->session_if_signed_in() : std::nullopt;
}

base::Result<std::string> require_login_binding() {
  auto sign_in = sign_in_context();
  if (!sign_in) return std::unexpected(not_set_up());
  return sign_in->require_login_binding();
}

base::Result<AccessToken> session_refresh(bool force) {
  auto sign_in = sign_in_context();
  if (!sign_in) return std::unexpected(not_set_up());
  return sign_in->session_refresh(force);
}

std::optional<std::string> signed_in_email() {
  auto sign_in = sign_in_context();
  return sign_in ? sign_in->signed_in_email() : std::nullopt;
}

std::optional<std::filesystem::path> identity_folder() {
  auto folders = os::known_folders_from_environment();
  if (!folders) return std::nullopt;
  auto app_folder = os::app_data_folder(folders->roaming_app_data, context::kAppIdentifier);
  if (!app_folder) return std::nullopt;
  return *app_folder / "identity";
}

base::Result<AccessToken> fresh_access_token() {
  auto sign_in = sign_in_context();
  if (!sign_in) return std::unexpected(not_set_up());
  return sign_in->fresh_access_token();
}

nlohmann::json sign_in_status() {
  if (auto sign_in = sign_in_context()) return sign_in->sign_in_status();
  nlohmann::json status;
  status["available"] = false;
  status["signedIn"] = false;
  status["phase"] = nullptr;
  status["email"] = nullptr;
  status["label"] = account_label(false, std::nullopt);
  status["initials"] = account_initials(false, std::nullopt);
  status["picture"] = nullptr;
  status["signedInWith"] = nullptr;
  status["lastFailure"] = nullptr;
  return status;
}

}  // namespace zuvo::hub::platform
