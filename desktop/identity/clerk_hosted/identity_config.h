#pragma once
// "identity-config.json" beside the hub's executable: which identity provider instance the hub
// signs in with, and where the account service and the account center are. A missing or invalid
// file means sign-in is not available; no member is reported on its own. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::identity {

inline constexpr std::string_view kIdentityConfigFileName = "identity-config.json";

// The account service origin this build talks to; the configuration must name exactly it.
inline constexpr std::string_view kAccountServiceOrigin = "https://account-service.zuvo.example.app";

struct IdentityConfig {
  std::string publishable_key;
  std::string frontend_api_origin;  // "https://host[:port]/"
  std::string identity_base_url;    // the configured origin as "https://host[:port]/"
  std::string account_center_url;   // likewise
  std::string key_digest;           // 24 lower-case hexadecimal characters; names the sign-in files
  bool hosted_auth_verified = false;

  friend bool operator==(const IdentityConfig&, const IdentityConfig&) = default;
};

// The file's bytes in; nothing when the file is invalid. `account_service_origin` is the build's
// (tests pass their own loopback origin).
std::optional<IdentityConfig> read_identity_config(std::string_view bytes,
                                                   std::string_view account_service_origin = kAccountServiceOrigin);

// An HTTPS origin: scheme exactly "https", a host, an optional port, no user, password, query or
// fragment, and no path beyond "/". Returns its text as "https://host[:port]/".
std::optional<std::string> parse_origin_url(std::string_view text);

// The first 24 lower-case hexadecimal characters of the SHA-256 of the key.
std::string publishable_key_digest(std::string_view publishable_key);

}  // namespace zuvo::desktop::identity
