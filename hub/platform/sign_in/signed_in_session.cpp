#include "hub/platform/sign_in/signed_in_session.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "desktop/identity/clerk_flow/attempt_secrets.h"
#include "desktop/identity/clerk_hosted/account_session.h"
#include "desktop/identity/clerk_hosted/provider_replies.h"
#include "hub/platform/command/command_runtime.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {

namespace id = desktop::identity;
using id::SignInError;
using id::SignInRefusal;

namespace {

constexpr std::int64_t kRenewalMarginSeconds = 10;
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

SignIn::SignIn(SignInOptions options, id::SignInRecord record)
    : options_(std::move(options)),
      store_{options_.identity_folder, options_.config.key_digest, options_.protect.get()},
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
  if (saved) {
    self->identity_.restored = true;
    self->identity_.account = saved->account_id;
    self->identity_.binding_epoch = self->next_epoch_++;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  stage_log_write("sign-in store", fmt::format("opened {}ms", ms.count()));
  return self;
}

std::int64_t SignIn::now() const {
  if (options_.now) return options_.now();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : seconds;
}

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
    if (identity_.restored) {
      if (identity_.account) {
        return {SessionLookupKind::signed_in, SessionKey{*identity_.account, identity_.binding_epoch}};
      }
      return {SessionLookupKind::unreadable, std::nullopt};
    }
  }
  std::lock_guard lock(record_mu_);
  return {record_.unread() ? SessionLookupKind::unreadable : SessionLookupKind::nobody, std::nullopt};
}

std::optional<SessionKey> SignIn::session_if_signed_in() const {
  std::lock_guard lock(identity_mu_);
  if (!identity_.restored || !identity_.account) return std::nullopt;
  return SessionKey{*identity_.account, identity_.binding_epoch};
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

base::Result<AccessToken> SignIn::session_refresh(bool force) {
  std::optional<std::string> held_before;
  {
    std::lock_guard lock(identity_mu_);
    held_before = identity_.account;
    if (!force && identity_.token && identity_.token->expires_at - now() > kRenewalMarginSeconds) {
      return *identity_.token;
    }
  }
  std::optional<Credential> credential;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(record_mu_);
    if (record_.unread() && !record_.load_saved_credential()) return std::unexpected(unreadable());
    credential = record_.saved();
    generation = record_.generation();
  }
  if (!credential) return std::unexpected(held_before ? session_ended() : nobody());
  auto client = http();
  if (!client) return std::unexpected(client.error());

  auto saver = [this, generation](const Credential& rotated) -> id::SignInResult<void> {
    std::lock_guard lock(record_mu_);
    return record_.replace_saved_credential(generation, rotated);
  };
  auto session = id::exchange_account_session(options_.config, **client, *credential, saver);
  if (!session) {
    if (session.error().kind == SignInError::Kind::session_rejected) {
      bool dropped = false;
      {
        std::lock_guard lock(identity_mu_);
        if (identity_.account == held_before || !identity_.account) {
          dropped = identity_.restored;
          identity_ = IdentitySession{};
        }
      }
      if (dropped) end_session_locally(held_before);
      return std::unexpected(session_ended());
    }
    if (session.error().kind == SignInError::Kind::refused &&
        session.error().refusal == SignInRefusal::storage) {
      return std::unexpected(unreadable());
    }
    return std::unexpected(sign_in_error_to_command_error(session.error()));
  }
  AccessToken token{session->token, session->expires_at};
  std::lock_guard lock(identity_mu_);
  if (!identity_.restored || identity_.account != session->subject) {
    identity_.binding_epoch = next_epoch_++;
  }
  identity_.restored = true;
  identity_.account = session->subject;
  identity_.token = token;
  return token;
}

base::Result<AccessToken> SignIn::fresh_access_token() {
  std::optional<AccessToken> held;
  {
    std::lock_guard lock(identity_mu_);
    held = identity_.token;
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

void SignIn::end_session_locally(const std::optional<std::string>& ended_account) {
  {
    std::lock_guard end_lock(session_end_mu_);
    {
      std::lock_guard lock(identity_mu_);
      if (identity_.restored) return;  // another sign-in has taken over
    }
    std::lock_guard lock(record_mu_);
    (void)record_.clear_sign_in();
  }
  if (ended_account) note_ended_sign_in(options_.identity_folder, *ended_account);
  notify();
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
      {
        std::lock_guard lock(identity_mu_);
        identity_.restored = true;
        identity_.account = session->subject;
        identity_.binding_epoch = next_epoch_++;
        identity_.token = AccessToken{session->token, session->expires_at};
      }
      std::lock_guard lock(record_mu_);
      record_.end_attempt(attempt_id);
    } else {
      not_committed = committed.error();
    }
  }
  if (not_committed) return fail(*not_committed, &transport);
  set_last_failure(std::nullopt);

  // The account of an ended session: a different account now signs in on this PC.
  const auto note_path = options_.identity_folder / kEndedSignInFile;
  std::ifstream note(note_path, std::ios::binary);
  if (note) {
    const std::string ended = trimmed(std::string(std::istreambuf_iterator<char>(note), {}));
    note.close();
    if (!ended.empty() && ended != session->subject) {
      stage_log_write("sign-in", "another account signed in: the ended sign-in's data leaves this PC");
    }
    std::error_code ec;
    std::filesystem::remove(note_path, ec);
  }
  stage_log_write("sign-in", "signed in");
  notify();
  return {};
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
  std::optional<std::string> ended;
  std::optional<Credential> saved;
  {
    std::lock_guard end_lock(session_end_mu_);
    {
      std::lock_guard lock(identity_mu_);
      ended = identity_.account;
      identity_ = IdentitySession{};
    }
    std::lock_guard lock(record_mu_);
    saved = record_.clear_sign_in();
  }
  if (!ended && saved) ended = saved->account_id;
  if (saved) {
    if (auto client = http()) (void)id::remove_provider_session(options_.config, **client, *saved);
  }
  if (ended) note_ended_sign_in(options_.identity_folder, *ended);
  stage_log_write("sign-in", "signed out");
  notify();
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
