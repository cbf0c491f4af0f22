#include "desktop/identity/clerk_hosted/identity_config.h"

#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/utf.h"
#include "base/digest.h"

namespace zuvo::desktop::identity {
namespace {

constexpr std::string_view kLivePrefix = "pk_live_";
constexpr std::string_view kTestPrefix = "pk_test_";

// The frontend API origin carried in a publishable key, or nothing.
std::optional<std::string> frontend_origin_of(const std::string& key) {
  if (key.size() <= 7 || !(key.starts_with(kLivePrefix) || key.starts_with(kTestPrefix))) return std::nullopt;
  std::string payload = key.substr(kLivePrefix.size());
  while (payload.size() % 4 != 0) payload.push_back('=');
  auto decoded = base::base64_decode_to_string(payload);
  if (!decoded || !base::is_valid_utf8(*decoded) || decoded->empty() || decoded->back() != '$') return std::nullopt;
  decoded->pop_back();
  return parse_origin_url("https://" + *decoded);
}

std::optional<std::string> member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::string> parse_origin_url(std::string_view text) {
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return std::nullopt;
  const auto& url = *parsed;
  if (url.scheme() != "https" || !url.has_authority() || url.host().empty()) return std::nullopt;
  if (url.has_userinfo() || url.has_query() || url.has_fragment()) return std::nullopt;
  if (!url.encoded_path().empty() && url.encoded_path() != "/") return std::nullopt;
  std::string out = "https://";
  out += url.encoded_host_and_port();
  out += '/';
  return out;
}

std::string publishable_key_digest(std::string_view publishable_key) {
  return base::sha256_hex(publishable_key).substr(0, 24);
}

std::optional<IdentityConfig> read_identity_config(std::string_view bytes, std::string_view account_service_origin) {
  const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) return std::nullopt;
  }
  if (member(json, "ZUVO_IDENTITY_PROVIDER") != "clerk") return std::nullopt;

  IdentityConfig config;
  const auto key = member(json, "ZUVO_CLERK_PUBLISHABLE_KEY");
  if (!key) return std::nullopt;
  auto frontend = frontend_origin_of(*key);
  if (!frontend) return std::nullopt;

  // The account service is the build's own: a configuration cannot send sessions elsewhere.
  const auto base_url = member(json, "ZUVO_IDENTITY_BASE_URL");
  if (!base_url) return std::nullopt;
  std::string_view trimmed = *base_url;
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  if (trimmed != account_service_origin) return std::nullopt;
  auto identity_base = parse_origin_url(std::string(trimmed) + "/");
  if (!identity_base) return std::nullopt;

  const auto center = member(json, "ZUVO_ACCOUNT_CENTER_URL");
  if (!center) return std::nullopt;
  auto account_center = parse_origin_url(*center);
  if (!account_center) return std::nullopt;

  config.publishable_key = *key;
  config.frontend_api_origin = std::move(*frontend);
  config.identity_base_url = std::move(*identity_base);
  config.account_center_url = std::move(*account_center);
  config.key_digest = publishable_key_digest(*key);
  config.hosted_auth_verified = member(json, "ZUVO_CLERK_WINDOWS_HOSTED_AUTH_VERIFIED") == "true";
  return config;
}

}  // namespace zuvo::desktop::identity
