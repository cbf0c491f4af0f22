#include "desktop/identity/clerk_hosted/provider_replies.h"

#include <cmath>
#include <limits>

#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include "base/utf.h"

namespace zuvo::desktop::identity {
namespace {

using nlohmann::json;

const json* member(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const json& value, std::string_view key) {
  const json* m = member(value, key);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

std::optional<std::string> non_empty_string(const json& value, std::string_view key) {
  auto s = string_member(value, key);
  if (!s || s->empty()) return std::nullopt;
  return s;
}

std::optional<json> parse(std::string_view body) {
  auto value = json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// An absolute https URL without user name or password (and, when asked, with a host).
bool is_plain_https_url(std::string_view text, bool need_host) {
  const auto url = boost::urls::parse_uri(text);
  if (!url || url->scheme() != "https") return false;
  if (url->has_userinfo() && (!url->user().empty() || url->has_password())) return false;
  return !need_host || (url->has_authority() && !url->host().empty());
}

// White space or a control character anywhere in UTF-8 text.
bool has_space_or_control(std::string_view text) {
  const std::u16string wide = base::utf8_to_utf16_lossy(text);
  for (const char16_t c : wide) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
        c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000) {
      return true;
    }
  }
  return false;
}

std::optional<std::int64_t> saturated_integer(const json& value) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    if (d >= 9.2233720368547758e18) return kMax;
    if (d <= -9.2233720368547758e18) return kMin;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  return std::nullopt;
}

}  // namespace

SignInResult<std::string> read_client_id(std::string_view body) {
  const auto value = parse(body);
  const json* response = value ? member(*value, "response") : nullptr;
  auto id = response ? non_empty_string(*response, "id") : std::nullopt;
  if (!id) return std::unexpected(SignInError::malformed());
  return *id;
}

SignInResult<std::string> read_hosted_auth_url(std::string_view body) {
  const auto value = parse(body);
  const json* response = value ? member(*value, "response") : nullptr;
  if (response == nullptr || string_member(*response, "object") != "hosted_auth") {
    return std::unexpected(SignInError::malformed());
  }
  auto url = non_empty_string(*response, "url");
  if (!url || !is_plain_https_url(*url, false)) return std::unexpected(SignInError::malformed());
  return *url;
}

SignInResult<std::string> read_session_jwt(std::string_view body) {
  const auto value = parse(body);
  auto jwt = value ? non_empty_string(*value, "jwt") : std::nullopt;
  if (!jwt) return std::unexpected(SignInError::malformed());
  return *jwt;
}

std::optional<std::string> read_account_email(const json& session) {
  const json* user = member(session, "user");
  const json* addresses = user ? member(*user, "email_addresses") : nullptr;
  if (addresses != nullptr && addresses->is_array()) {
    const auto primary = string_member(*user, "primary_email_address_id");
    std::optional<std::string> first;
    for (const auto& element : *addresses) {
      auto address = non_empty_string(element, "email_address");
      if (!address || address->find('@') == std::string::npos) continue;
      if (primary && string_member(element, "id") == primary) return address;
      if (!first) first = std::move(address);
    }
    if (first) return first;
  }
  const json* public_data = member(session, "public_user_data");
  auto identifier = public_data ? string_member(*public_data, "identifier") : std::nullopt;
  if (identifier && identifier->find('@') != std::string::npos) return identifier;
  return std::nullopt;
}

std::optional<std::string> read_picture_url(const json& session) {
  const json* user = member(session, "user");
  if (user == nullptr) return std::nullopt;
  const json* has_image = member(*user, "has_image");
  if (has_image == nullptr || !has_image->is_boolean() || !has_image->get<bool>()) return std::nullopt;
  auto url = string_member(*user, "image_url");
  if (!url || url->size() > 2048 || has_space_or_control(*url) || !is_plain_https_url(*url, true)) return std::nullopt;
  return url;
}

std::optional<std::string> read_external_provider(const json& external_account) {
  const json* verification = member(external_account, "verification");
  if (verification == nullptr || string_member(*verification, "status") != "verified") return std::nullopt;
  return string_member(external_account, "provider");
}

SignInMethods read_sign_in_methods(std::string_view body, std::string_view session_id) {
  SignInMethods methods;
  const auto value = parse(body);
  const json* response = value ? member(*value, "response") : nullptr;
  const json* sessions = response ? member(*response, "sessions") : nullptr;
  if (sessions == nullptr || !sessions->is_array()) return methods;
  for (const auto& session : *sessions) {
    if (string_member(session, "id") != session_id) continue;
    const json* user = member(session, "user");
    if (user == nullptr) return methods;
    if (const json* created = member(*user, "created_at")) methods.created_at = saturated_integer(*created);
    methods.last_strategy = non_empty_string(*response, "last_authentication_strategy");
    if (const json* accounts = member(*user, "external_accounts"); accounts && accounts->is_array()) {
      for (const auto& account : *accounts) {
        if (auto provider = read_external_provider(account)) methods.providers.push_back(std::move(*provider));
      }
    }
    const json* password = member(*user, "password_enabled");
    methods.password_enabled = password && password->is_boolean() && password->get<bool>();
    const json* passkeys = member(*user, "passkeys");
    methods.has_passkeys = passkeys && passkeys->is_array() && !passkeys->empty();
    return methods;
  }
  return methods;
}

SignInResult<Credential> read_signed_in_credential(std::string_view body, std::string_view created_session_id,
                                                   std::string_view client_token) {
  const auto value = parse(body);
  const json* response = value ? member(*value, "response") : nullptr;
  const json* sessions = response ? member(*response, "sessions") : nullptr;
  if (sessions == nullptr || !sessions->is_array()) return std::unexpected(SignInError::malformed());
  const json* found = nullptr;
  for (const auto& session : *sessions) {
    const auto id = non_empty_string(session, "id");
    if (!id) return std::unexpected(SignInError::malformed());
    if (*id == created_session_id) {
      found = &session;
      break;
    }
  }
  if (found == nullptr || string_member(*found, "status") != "active") return std::unexpected(SignInError::malformed());
  const auto client_id = non_empty_string(*response, "id");
  const json* user = member(*found, "user");
  const auto subject = user ? non_empty_string(*user, "id") : std::nullopt;
  if (!client_id || !subject) return std::unexpected(SignInError::malformed());

  Credential credential;
  credential.device_token = std::string(client_token);
  credential.client_id = *client_id;
  credential.session_id = std::string(created_session_id);
  credential.provider_subject = *subject;
  credential.email = read_account_email(*found);
  credential.image_url = read_picture_url(*found);
  credential.sign_in_way = sign_in_strategy(read_sign_in_methods(body, created_session_id));
  return credential;
}

SignInResult<VerificationState> read_verification(std::string_view body) {
  const auto value = parse(body);
  if (!value) return std::unexpected(SignInError::malformed());
  const json* response = member(*value, "response");
  const json& object = (response != nullptr && response->is_object()) ? *response : *value;
  const auto status = string_member(object, "status");
  if (status != "complete" && status != "needs_first_factor" && status != "needs_second_factor") {
    return std::unexpected(SignInError::malformed());
  }
  VerificationState state;
  state.complete = status == "complete";
  if (const json* factors = member(object, "supported_first_factors"); factors && factors->is_array()) {
    for (const auto& factor : *factors) {
      if (string_member(factor, "strategy") != "email_code") continue;
      if (auto id = non_empty_string(factor, "email_address_id")) {
        state.email_factor = EmailFactor{std::move(*id), string_member(factor, "safe_identifier").value_or("")};
      }
      break;
    }
  }
  if (const json* verification = member(object, "first_factor_verification")) {
    if (const json* expire = member(*verification, "expire_at"); expire && !expire->is_number_float()) {
      std::optional<std::int64_t> at;
      if (expire->is_number_unsigned()) {
        const auto u = expire->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          at = static_cast<std::int64_t>(u);
        }
      } else if (expire->is_number_integer()) {
        at = expire->get<std::int64_t>();
      }
      // Values this large are milliseconds.
      if (at && *at >= 100'000'000'001) *at /= 1000;
      state.expire_at = at;
    }
  }
  return state;
}

std::optional<std::string> sign_in_strategy(const SignInMethods& methods) {
  if (methods.last_strategy && !methods.last_strategy->empty()) return methods.last_strategy;
  const bool other_ways = methods.password_enabled || methods.has_passkeys;
  if (methods.providers.size() == 1) {
    if (!other_ways) return methods.providers.front();
    return std::nullopt;
  }
  if (methods.providers.size() > 1) return std::nullopt;
  if (methods.password_enabled && methods.has_passkeys) return std::nullopt;
  if (methods.password_enabled) return "password";
  if (methods.has_passkeys) return "passkey";
  return "email_code";
}

std::string sign_in_way_text(const std::optional<std::string>& strategy) {
  return hub::platform::sign_in_way_line(strategy);
}

}  // namespace zuvo::desktop::identity
