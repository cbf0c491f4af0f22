#include "desktop/identity/hosted_session/hosted_session.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/utf.h"
#include "base/uuid.h"
#include "core/identity/token_session/token_binding.h"

namespace zuvo::desktop::identity {
namespace {

constexpr std::size_t kRegistryLimit = 256;
constexpr double kDefaultLifetime = 3600;

bool config_text_ok(std::string_view text) {
  if (!base::is_valid_utf8(text)) return false;
  const std::u16string wide = base::utf8_to_utf16_lossy(text);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
    if (c >= 0xd800 && c <= 0xdbff) ++i;  // one character in two units
    ++characters;
  }
  return characters >= 1 && characters <= 256;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string new_login_binding() { return base::Uuid::v4().to_string(); }

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

HostedConfig hosted_session_config() { return HostedConfig{"ai.zuvo.hub.zuvo-id", "windows", true}; }

base::Status check_hosted_config(const HostedConfig& config) {
  if (!config_text_ok(config.application_name) || !config_text_ok(config.session_name)) {
    return base::fail("invalid_config", "hosted session names must be 1 to 256 characters without controls");
  }
  return base::ok();
}

std::string format_refresh_key(const HostedConfig& config) { return "refresh." + config.session_name; }
std::string format_journal_binding_key(const HostedConfig& config) { return "journal.binding." + config.session_name; }

std::optional<std::string> access_token_session_claim(std::string_view access_token) {
  const std::size_t first = access_token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = access_token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto payload = base::base64_decode_to_string(access_token.substr(first + 1, second - first - 1),
                                               base::Base64Alphabet::url_safe, base::Base64Padding::optional);
  if (!payload) return std::nullopt;
  const auto claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  const auto sid = claims.find("sid");
  if (sid == claims.end() || !sid->is_string()) return std::nullopt;
  return sid->get<std::string>();
}

HostedSession::HostedSession(HostedConfig config, HostedItemStore& store) : config_(std::move(config)), store_(&store) {}

std::string HostedSession::refresh_item() const { return "account-" + format_refresh_key(config_); }
std::string HostedSession::journal_item() const { return "account-" + format_journal_binding_key(config_); }

base::Result<HostedSession> HostedSession::create(HostedConfig config, HostedItemStore& store,
                                                  const std::optional<SavedSignIn>& saved) {
  if (auto checked = check_hosted_config(config); !checked) return std::unexpected(checked.error());
  HostedSession session(std::move(config), store);
  const ItemRead stored = store.read(session.refresh_item());
  if (!saved) {
    if (stored.status != kItemFailed) store.remove(session.refresh_item());
    return session;
  }
  std::optional<std::string> stored_token;
  std::optional<std::string> stored_record;
  if (stored.status == kItemDone) {
    const auto item = nlohmann::json::parse(stored.bytes, nullptr, false);
    if (item.is_object() && item.contains("token") && item["token"].is_string() && item.contains("record") &&
        item["record"].is_string()) {
      stored_token = item["token"].get<std::string>();
      stored_record = item["record"].get<std::string>();
    }
  }
  const bool same_token = stored_token && equal_in_constant_time(*stored_token, saved->refresh_token.view());
  std::optional<std::string> binding;
  if (same_token) binding = core::identity::verify_token_binding(saved->refresh_token.view(), *stored_record);
  if (!binding) {
    const ItemRead item = store.read(kSessionItemKey);
    if (item.status == kItemDone) {
      const auto json = nlohmann::json::parse(item.bytes, nullptr, false);
      if (json.is_object() && json.value("SessionId", nlohmann::json()).is_string() &&
          json.value("LoginBinding", nlohmann::json()).is_string() &&
          json["SessionId"].get<std::string>() == saved->session_id &&
          core::identity::sync_is_uuid_text(json["LoginBinding"].get<std::string>())) {
        binding = json["LoginBinding"].get<std::string>();
      }
    }
  }
  if (!binding) binding = new_login_binding();
  session.login_binding_ = binding;
  session.binding_verified_ = true;
  session.write_refresh(saved->refresh_token, *binding);
  return session;
}

HostedSession::StoredRefresh HostedSession::read_refresh() {
  if (store_->exists(kAccountFenceKey)) {
    // A previous account's token could not be removed: never read it, and lower the fence only
    // once the token is really gone.
    const int removed = store_->remove(refresh_item());
    if (removed == kItemDone || removed == kItemMissing) store_->remove(kAccountFenceKey);
    return {kItemDone, std::nullopt, {}};
  }
  const ItemRead item = store_->read(refresh_item());
  if (item.status == kItemMissing) return {kItemDone, std::nullopt, {}};
  if (item.status != kItemDone) return {item.status, std::nullopt, {}};
  const auto json = nlohmann::json::parse(item.bytes, nullptr, false);
  if (!json.is_object() || !json.contains("token") || !json["token"].is_string()) return {kItemFailed, std::nullopt, {}};
  StoredRefresh out{kItemDone, base::SecretString(json["token"].get_ref<const std::string&>()), {}};
  if (json.contains("record") && json["record"].is_string()) out.record = json["record"].get<std::string>();
  return out;
}

int HostedSession::write_refresh(const base::SecretString& token, std::string_view binding) {
  nlohmann::ordered_json item;
  item["token"] = std::string(token.view());
  item["record"] = core::identity::token_binding_record(token.view(), binding);
  const int status = store_->write(refresh_item(), item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (status == kItemDone) store_->remove(kAccountFenceKey);
  return status;
}

void HostedSession::forget() {
  cached_.reset();
  store_->remove(journal_item());
  const int removed = store_->remove(refresh_item());
  if (removed != kItemDone && removed != kItemMissing) {
    store_->write(kAccountFenceKey, "1");
  } else {
    store_->remove(kAccountFenceKey);
  }
  session_id_.reset();
  user_.reset();
  restored_ = false;
  ++forgets_;
  // Replies to refreshes asked for before the forget must not bring the session back.
  ++session_epoch_;
  in_flight_.reset();
}

bool HostedSession::fresh(const HostedTimes& times) const {
  if (!cached_) return false;
  const double margin = config_.short_margin ? 10 : 120;
  double remaining = 0;
  if (cached_->expires_at) {
    remaining = *cached_->expires_at - times.wall;
  } else if (cached_->local_deadline) {
    remaining = *cached_->local_deadline - times.monotonic;
  } else {
    return false;
  }
  return std::isfinite(remaining) && remaining > margin;
}

HostedStep HostedSession::step(HostedInput input) {
  ++steps_;
  HostedOutput output = std::visit([&](auto& in) { return on(std::move(in)); }, input);
  return HostedStep{std::move(output), snapshot()};
}

HostedSnapshot HostedSession::snapshot() const {
  HostedSnapshot s;
  if (cached_) {
    s.access_token = cached_->access_token;
    s.expires_at = cached_->expires_at;
    s.local_deadline = cached_->local_deadline;
  }
  s.session_id = session_id_;
  s.user = user_;
  s.login_binding = login_binding_;
  s.in_flight = in_flight_;
  s.session_epoch = session_epoch_;
  s.binding_epoch = binding_epoch_;
  s.steps = steps_;
  s.forgets = forgets_;
  s.restored = restored_;
  s.margin_seconds = config_.short_margin ? 10 : 120;
  return s;
}

HostedOutput HostedSession::on(Restore input) {
  StoredRefresh stored = read_refresh();
  if (stored.status != kItemDone) return StoreFailed{stored.status};
  if (!stored.token) return NoSession{false};
  session_id_ = std::move(input.session_id);
  user_ = std::move(input.user);
  restored_ = true;
  return Restored{};
}

HostedOutput HostedSession::on(ConfirmBinding input) {
  if (!restored_ || input.session_epoch != session_epoch_ || input.binding_epoch != binding_epoch_ ||
      store_->exists(kAccountFenceKey)) {
    return BindingChecked{false};
  }
  const StoredRefresh stored = read_refresh();
  if (!stored.token) return BindingChecked{false};
  const auto binding = core::identity::verify_token_binding(stored.token->view(), stored.record);
  if (!binding || *binding != input.binding) return BindingChecked{false};
  login_binding_ = binding;
  binding_verified_ = true;
  return BindingChecked{true};
}

HostedOutput HostedSession::on(EnsureToken input) {
  if (!input.force && fresh(input.times)) return UseToken{cached_->access_token};
  if (in_flight_) {
    const auto entry = registry_.find(*in_flight_);
    if (entry != registry_.end() && entry->second.session_epoch == session_epoch_) return AwaitRefresh{*in_flight_};
  }
  StoredRefresh stored = read_refresh();
  if (stored.status != kItemDone) return StoreFailed{stored.status};
  if (!stored.token) {
    const bool dropped = restored_;
    if (restored_) forget();
    return NoSession{dropped};
  }
  if (!binding_verified_) {
    if (auto binding = core::identity::verify_token_binding(stored.token->view(), stored.record)) {
      login_binding_ = std::move(binding);
      binding_verified_ = true;
    }
  }
  const std::uint64_t id = next_request_id_++;
  while (registry_.size() > kRegistryLimit - 1) registry_.erase(registry_.begin());
  registry_.emplace(id, PendingRefresh{*stored.token, session_epoch_, binding_epoch_});
  in_flight_ = id;
  return RefreshNeeded{std::move(*stored.token), id};
}

HostedOutput HostedSession::on(RefreshReply input) {
  const auto entry = registry_.find(input.request_id);
  if (entry == registry_.end()) return ReplyIgnored{};
  PendingRefresh request = std::move(entry->second);
  registry_.erase(entry);
  if (in_flight_ == input.request_id) in_flight_.reset();
  if (request.session_epoch != session_epoch_) return ReplyIgnored{};
  if (auto* error = std::get_if<RefreshError>(&input.reply)) {
    if (core::identity::is_terminal_refresh_failure(error->http_status, error->code)) {
      forget();
      return SessionEnded{};
    }
    return RefreshFailed{};
  }
  HostedOutput stored = store_token_set(std::move(std::get<TokenSet>(input.reply)), input.times, false,
                                        request.refresh_token);
  if (std::holds_alternative<TokensStored>(stored)) return TokenRefreshed{cached_->access_token};
  return stored;
}

HostedOutput HostedSession::on(CancelRefresh input) {
  if (in_flight_ == input.request_id) in_flight_.reset();
  return Nothing{};
}

HostedOutput HostedSession::on(SignedInTokens input) {
  return store_token_set(std::move(input.tokens), input.times, true, std::nullopt);
}

HostedOutput HostedSession::on(ForgetSession input) {
  std::optional<base::SecretString> token;
  if (input.return_refresh_token) {
    StoredRefresh stored = read_refresh();
    token = std::move(stored.token);
  }
  forget();
  return Forgotten{std::move(token)};
}

HostedOutput HostedSession::on(ReadRefreshToken) {
  StoredRefresh stored = read_refresh();
  if (stored.status != kItemDone) return StoreFailed{stored.status};
  return RefreshToken{std::move(stored.token)};
}

HostedOutput HostedSession::on(Describe) {
  return Description{config_.application_name, format_refresh_key(config_), format_journal_binding_key(config_)};
}

HostedOutput HostedSession::store_token_set(TokenSet tokens, const HostedTimes& times, bool fresh_sign_in,
                                            const std::optional<base::SecretString>& previous_refresh) {
  if (tokens.session_id && access_token_session_claim(tokens.access_token.view()) != tokens.session_id) {
    return Rejected{};
  }
  const base::SecretString* refresh = tokens.refresh_token ? &*tokens.refresh_token
                                      : previous_refresh    ? &*previous_refresh
                                                            : nullptr;
  if (refresh == nullptr) return Rejected{};
  const bool new_session = fresh_sign_in || (tokens.session_id && tokens.session_id != session_id_);
  const std::string binding =
      new_session || !login_binding_ ? new_login_binding() : *login_binding_;
  // The token reaches the store before the cache changes: a failed write leaves everything as it was.
  const int written = write_refresh(*refresh, binding);
  if (written != kItemDone) return StoreFailed{written};

  Cached cached{std::move(tokens.access_token), std::nullopt, std::nullopt};
  if (tokens.expires_at) {
    cached.expires_at = tokens.expires_at;
  } else {
    cached.local_deadline = times.monotonic + tokens.lifetime_seconds.value_or(kDefaultLifetime);
  }
  cached_ = std::move(cached);
  if (new_session) {
    ++binding_epoch_;
    login_binding_ = binding;
  }
  binding_verified_ = true;
  if (fresh_sign_in) {
    ++session_epoch_;
    in_flight_.reset();
  }
  if (tokens.session_id) session_id_ = std::move(tokens.session_id);
  if (tokens.user) user_ = std::move(tokens.user);
  restored_ = true;
  return TokensStored{};
}

}  // namespace zuvo::desktop::identity
