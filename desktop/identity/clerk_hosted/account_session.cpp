#include "desktop/identity/clerk_hosted/account_session.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/identity/token_session/token_binding.h"
#include "desktop/identity/clerk_hosted/provider_replies.h"

namespace zuvo::desktop::identity {
namespace {

using nlohmann::json;

constexpr std::string_view kAccountSessionPath = "/functions/v1/account/session";

std::optional<json> parse(std::string_view body) {
  json value = json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

const json* member(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const json& object, std::string_view name) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Whole numbers only: a float, even 1.7e9, is refused.
std::optional<std::int64_t> integer_member(const json& object, std::string_view name) {
  const json* value = member(object, name);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    const auto unsigned_value = value->get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(unsigned_value);
  }
  return std::nullopt;
}

std::optional<bool> bool_member(const json& object, std::string_view name) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

bool has_code(const SignInError& error, std::string_view code) {
  return std::ranges::find(error.codes, code) != error.codes.end();
}

}  // namespace

SignInResult<std::string> fetch_session_token(const IdentityConfig& config, HttpTransport& transport,
                                              Credential& credential, const TokenSaver& save_token) {
  const std::string path = session_path(credential.session_id, "/tokens");
  auto reply = provider_request(config, transport, "POST", path, credential.device_token, credential.client_id,
                                HttpPairs{{"organization_id", ""}});
  if (reply) {
    if (reply->token && *reply->token != credential.device_token) {
      credential.device_token = *reply->token;
      if (save_token) {
        if (auto saved = save_token(credential); !saved) return std::unexpected(saved.error());
      }
    }
    return read_session_jwt(reply->body);
  }
  const SignInError& error = reply.error();
  const bool gone_token = error.kind == SignInError::Kind::provider &&
                          ((error.status == 401 && has_code(error, "authentication_invalid")) ||
                           (error.status == 404 && has_code(error, "resource_not_found")));
  if (!gone_token) return std::unexpected(error);

  // The token was refused: ask whether the provider session itself has ended.
  auto check = provider_request(config, transport, "GET", session_path(credential.session_id), credential.device_token,
                                credential.client_id, std::nullopt);
  if (check) {
    const auto value = parse(check->body);
    const json* response = value ? member(*value, "response") : nullptr;
    const auto id = response ? string_member(*response, "id") : std::nullopt;
    const auto status = response ? string_member(*response, "status") : std::nullopt;
    if (id == credential.session_id && status && is_ended_session_status(*status)) {
      return std::unexpected(SignInError::session_rejected());
    }
    return std::unexpected(error);
  }
  const SignInError& failed = check.error();
  if (failed.kind == SignInError::Kind::session_rejected ||
      (failed.kind == SignInError::Kind::provider && failed.status == 404 && has_code(failed, "resource_not_found"))) {
    return std::unexpected(SignInError::session_rejected());
  }
  return std::unexpected(error);
}

SignInResult<AccountSessionReply> read_account_session(std::string_view body, const Credential& credential) {
  const auto malformed = std::unexpected(SignInError::malformed());
  const auto value = parse(body);
  if (!value || !value->is_object()) return malformed;
  if (integer_member(*value, "version") != 1) return malformed;
  const auto subject = string_member(*value, "subject");
  if (!subject || !core::identity::sync_is_uuid_text(*subject)) return malformed;
  const json* cred = member(*value, "credential");
  if (cred == nullptr || !cred->is_object()) return malformed;
  if (string_member(*cred, "kind") != "clerk_session") return malformed;
  if (string_member(*cred, "subject") != credential.provider_subject) return malformed;
  if (string_member(*cred, "sessionId") != credential.session_id) return malformed;
  const auto issued_at = integer_member(*cred, "issuedAt");
  const auto expires_at = integer_member(*cred, "expiresAt");
  if (!issued_at || !expires_at || *expires_at <= *issued_at) return malformed;
  if (bool_member(*cred, "isAnonymous") != false) return malformed;
  if (bool_member(*cred, "authenticatedHuman") != true) return malformed;
  const auto refresh = bool_member(*value, "requiresTokenRefresh");
  if (!refresh) return malformed;
  std::optional<bool> recent;
  if (member(*value, "recentAuthentication") != nullptr) {
    recent = bool_member(*value, "recentAuthentication");
    if (!recent) return malformed;
  }
  return AccountSessionReply{*subject, *expires_at, *refresh, recent};
}

bool is_account_isolation_reply(std::uint16_t status, std::string_view body) {
  if (status != 403) return false;
  const auto value = parse(body);
  return value && string_member(*value, "error") == "account_isolation_required";
}

SignInResult<AccountSession> exchange_account_session(const IdentityConfig& config, HttpTransport& transport,
                                                      Credential credential, const TokenSaver& save_token) {
  std::string base = config.identity_base_url;
  while (base.ends_with('/')) base.pop_back();
  if (!base.starts_with("https://")) return std::unexpected(SignInError::malformed());
  const std::string url = base + std::string(kAccountSessionPath);

  bool retry_after_401 = true;
  bool retry_after_refresh = true;
  for (;;) {
    auto token = fetch_session_token(config, transport, credential, save_token);
    if (!token) return std::unexpected(token.error());
    auto reply = transport.send(HttpRequest{.url = url, .headers = {{"Authorization", "Bearer " + *token}}});
    if (!reply) return std::unexpected(SignInError::network_error(reply.error().code));
    if (reply->status == 401 && retry_after_401) {
      retry_after_401 = false;
      continue;
    }
    if (is_account_isolation_reply(reply->status, reply->body)) return std::unexpected(SignInError{
        SignInError::Kind::company_account});
    if (reply->status < 200 || reply->status > 299) {
      return std::unexpected(SignInError::provider(reply->status, read_error_codes(reply->body)));
    }
    auto read = read_account_session(reply->body, credential);
    if (!read) return std::unexpected(read.error());
    if (read->requires_token_refresh) {
      if (!retry_after_refresh) return std::unexpected(SignInError::malformed());
      retry_after_refresh = false;
      continue;
    }
    return AccountSession{std::move(*token), credential.session_id, read->subject, std::optional<std::string>(credential.email),
                          read->expires_at, read->recent_authentication};
  }
}

}  // namespace zuvo::desktop::identity
