#include "desktop/identity/clerk_flow/attempt_secrets.h"

#include <array>
#include <cctype>
#include <map>

#include "base/base64.h"
#include "base/random.h"
#include "base/utf.h"
#include "desktop/identity/clerk_flow/percent_decode.h"

namespace zuvo::desktop::identity {
namespace {

std::string random_text() {
  std::array<std::uint8_t, 32> bytes{};
  base::fill_random(bytes);
  std::string text = base::base64_encode(bytes, base::Base64Alphabet::url_safe, false);
  volatile std::uint8_t* wipe = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) wipe[i] = 0;
  return text;
}

// The state is secret: compare it without an early exit.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// An absolute URL cut into its parts as in RFC 3986, Appendix B. Percent signs are left as they
// are: the query's components are decoded one by one, and a "%" that starts no escape is kept.
struct UrlParts {
  std::string_view scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::optional<UrlParts> split_url(std::string_view text) {
  UrlParts parts;
  const std::size_t colon = text.find_first_of(":/?#");
  if (colon == std::string_view::npos || text[colon] != ':' || !is_scheme(text.substr(0, colon))) return std::nullopt;
  parts.scheme = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    parts.authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  parts.path = rest;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  return parts;
}

struct Authority {
  std::string_view userinfo;
  bool has_userinfo = false;
  std::string_view host;
  bool has_port = false;
};

Authority split_authority(std::string_view authority) {
  Authority out;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    out.has_userinfo = true;
    out.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  // A bracketed IPv6 host holds colons of its own.
  const std::size_t host_end = authority.starts_with('[') ? authority.find(']') : 0;
  const std::size_t colon =
      authority.find(':', host_end == std::string_view::npos ? authority.size() : host_end);
  out.host = authority.substr(0, colon);
  out.has_port = colon != std::string_view::npos && colon + 1 < authority.size();
  return out;
}

std::string base_of(const UrlParts& url) {
  const std::string_view host = url.authority ? split_authority(*url.authority).host : std::string_view();
  const std::string_view path = url.path == "/" ? std::string_view() : url.path;
  return std::string(url.scheme) + "://" + std::string(host) + std::string(path);
}

}  // namespace

hub::platform::Pending new_pending(std::string_view client_token, std::string_view client_id, std::int64_t now) {
  hub::platform::Pending pending;
  pending.state = random_text();
  pending.verifier = random_text();
  pending.device_token = std::string(client_token);
  pending.client_id = std::string(client_id);
  pending.created_at = now;
  return pending;
}

std::optional<std::string> callback_base(std::string_view url) {
  auto parsed = split_url(url);
  if (!parsed) return std::nullopt;
  return base_of(*parsed);
}

std::optional<CallbackValues> check_sign_in_callback(std::string_view callback_url,
                                                     std::string_view expected_redirect,
                                                     const hub::platform::Pending& pending, std::int64_t now) {
  if (now < pending.created_at - kCallbackEarlySeconds || now > pending.created_at + kAttemptLifetimeSeconds) {
    return std::nullopt;
  }
  auto callback = split_url(callback_url);
  auto expected = split_url(expected_redirect);
  if (!callback || !expected) return std::nullopt;
  if (callback->fragment) return std::nullopt;
  if (callback->authority) {
    const Authority authority = split_authority(*callback->authority);
    if (!authority.userinfo.empty() || authority.has_port) return std::nullopt;
  }
  if (!base::ascii_iequals(base_of(*callback), base_of(*expected))) return std::nullopt;

  // Every member is decoded before it is compared; a name given twice refuses the callback, so a
  // second "state" cannot shadow the first.
  std::map<std::string, std::string, std::less<>> members;
  const std::string_view query = callback->query.value_or("");
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    auto name = percent_decode_component(piece.substr(0, eq));
    auto value = percent_decode_component(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    if (!members.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
  }
  const auto nonce = members.find("rotating_token_nonce");
  const auto session = members.find("created_session_id");
  const auto state = members.find("state");
  if (nonce == members.end() || session == members.end() || state == members.end()) return std::nullopt;
  if (is_blank(nonce->second) || is_blank(session->second)) return std::nullopt;
  if (!equal_in_constant_time(state->second, pending.state)) return std::nullopt;
  return CallbackValues{base::SecretString(nonce->second), session->second};
}

}  // namespace zuvo::desktop::identity
