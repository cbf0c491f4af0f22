#include "desktop/identity/clerk_hosted/provider_client.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/log.h"
#include "base/utf.h"
#include "base/digest.h"

namespace zuvo::desktop::identity {
namespace {

const base::log::Logger& logger() {
  static const base::log::Logger log = base::log::for_module("zuvo_desktop::identity");
  return log;
}

// The path with the session id left out, for logs.
std::string path_shape(std::string_view path) {
  constexpr std::string_view kSessions = "/sessions/";
  const auto at = path.find(kSessions);
  if (at == std::string_view::npos) return std::string(path);
  const auto id_start = at + kSessions.size();
  const auto id_end = path.find('/', id_start);
  std::string out(path.substr(0, id_start));
  out += "{id}";
  if (id_end != std::string_view::npos) out += path.substr(id_end);
  return out;
}

std::optional<std::string> join_path(std::string_view origin, std::string_view path) {
  const auto base = boost::urls::parse_absolute_uri(origin);
  const auto ref = boost::urls::parse_relative_ref(path);
  if (!base || !ref || !path.starts_with('/')) return std::nullopt;
  boost::urls::url out;
  if (!boost::urls::resolve(*base, *ref, out)) return std::nullopt;
  return std::string(out.buffer());
}

bool is_blank(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

std::string_view trim_white(std::string_view text) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  while (!text.empty() && white(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

HttpPairs provider_headers(const std::optional<std::string>& client_token, const std::optional<std::string>& client_id) {
  HttpPairs headers;
  if (client_token) headers.emplace_back("Authorization", *client_token);
  if (client_id) headers.emplace_back("x-clerk-client-id", *client_id);
  headers.emplace_back("x-device-type", "windows");
  headers.emplace_back("x-bundle-id", "KemulanInvestments.RoduRoz");
  return headers;
}

std::string percent_encode_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string session_path(std::string_view session_id, std::string_view suffix) {
  return "/v1/client/sessions/" + percent_encode_segment(session_id) + std::string(suffix);
}

std::vector<std::string> read_error_codes(std::string_view body) {
  std::vector<std::string> codes;
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return codes;
  const auto errors = json.find("errors");
  if (errors == json.end() || !errors->is_array()) return codes;
  for (const auto& element : *errors) {
    if (!element.is_object()) continue;
    const auto code = element.find("code");
    if (code != element.end() && code->is_string()) codes.push_back(code->get<std::string>());
  }
  return codes;
}

SignInResult<std::optional<std::string>> read_reply_token(const std::vector<std::string>& authorization) {
  if (authorization.empty()) return std::optional<std::string>{};
  if (authorization.size() > 1) return std::unexpected(SignInError::session_rejected());
  const std::string& value = authorization.front();
  if (is_blank(value) || base::ascii_iequals(trim_white(value), "bearer")) {
    return std::unexpected(SignInError::session_rejected());
  }
  return std::optional<std::string>(value);
}

bool is_session_rejected_reply(std::uint16_t status, std::string_view body) {
  if (status != 401) return false;
  for (const auto& code : read_error_codes(body)) {
    if (code == "signed_out" || code == "session_revoked" || code == "session_expired" ||
        code == "client_not_found" || code == "session_not_found" || code == "client_token_invalid") {
      return true;
    }
  }
  return false;
}

bool is_ended_session_status(std::string_view status) {
  return status == "ended" || status == "expired" || status == "removed" || status == "revoked" ||
         status == "replaced" || status == "abandoned";
}

SignInResult<ProviderReply> provider_request(const IdentityConfig& config, HttpTransport& transport,
                                             std::string_view method, std::string_view path,
                                             const std::optional<std::string>& client_token,
                                             const std::optional<std::string>& client_id,
                                             const std::optional<HttpPairs>& form) {
  const std::string shape = path_shape(path);
  const auto joined = join_path(config.frontend_api_origin, path);
  if (!joined) {
    logger().warn("provider request {} {}: path cannot be joined", method, shape);
    return std::unexpected(SignInError::malformed());
  }
  HttpRequest request{*joined + "?_is_native=true", provider_headers(client_token, client_id), form,
                      std::string(method)};
  auto reply = transport.send(request);
  if (!reply) {
    logger().warn("provider request {} {} failed: {}", method, shape, reply.error().code);
    return std::unexpected(SignInError::network_error(reply.error().code));
  }
  logger().info("provider request {} {} status={}", method, shape, reply->status);
  auto token = read_reply_token(reply->authorization);
  if (!token) return std::unexpected(token.error());
  if (reply->status >= 200 && reply->status <= 299) return ProviderReply{std::move(reply->body), std::move(*token)};
  if (is_session_rejected_reply(reply->status, reply->body)) return std::unexpected(SignInError::session_rejected());
  return std::unexpected(SignInError::provider(reply->status, read_error_codes(reply->body)));
}

std::string code_challenge(std::string_view verifier) {
  const auto digest = base::sha256(verifier);
  return base::base64_encode(std::span<const std::uint8_t>(digest), base::Base64Alphabet::url_safe, false);
}

HttpPairs hosted_auth_form(std::string_view redirect_url, const Pending& pending) {
  return {{"redirect_url", std::string(redirect_url)},
          {"state", pending.state},
          {"code_challenge", code_challenge(pending.verifier)},
          {"mode", "sign-in"}};
}

HttpPairs completion_form(std::string_view nonce, std::string_view verifier) {
  return {{"_method", "GET"}, {"rotating_token_nonce", std::string(nonce)}, {"code_verifier", std::string(verifier)}};
}

HttpPairs verify_form() { return {{"level", "first_factor"}}; }

HttpPairs prepare_code_form(std::string_view email_address_id) {
  return {{"strategy", "email_code"}, {"email_address_id", std::string(email_address_id)}};
}

HttpPairs attempt_code_form(std::string_view code) { return {{"strategy", "email_code"}, {"code", std::string(code)}}; }

std::optional<CodeFailure> classify_code_failure(std::uint16_t status, const std::vector<std::string>& codes) {
  if (status == 429) return CodeFailure::rate_limited;
  if (codes.empty()) return std::nullopt;
  for (const auto& code : codes) {
    if (code == "too_many_requests") return CodeFailure::rate_limited;
  }
  for (const auto& code : codes) {
    if (code == "too_many_attempts" || code == "verification_failed") return CodeFailure::exhausted;
    if (code == "form_code_incorrect" || code == "form_param_format_invalid") return CodeFailure::incorrect;
    if (code == "verification_expired") return CodeFailure::expired;
  }
  return std::nullopt;
}

SignInResult<ProviderReply> remove_provider_session(const IdentityConfig& config, HttpTransport& transport,
                                                    const Credential& credential) {
  return provider_request(config, transport, "POST", session_path(credential.session_id, "/remove"),
                          credential.device_token, credential.client_id, HttpPairs{});
}

}  // namespace zuvo::desktop::identity
