#include "desktop/identity/clerk_hosted/identity_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/digest.h"

namespace zuvo::desktop::identity {
namespace {

std::string key_for(std::string_view host, std::string_view prefix = "pk_test_") {
  return std::string(prefix) + base::base64_encode(std::string(host) + "$", base::Base64Alphabet::standard, false);
}

nlohmann::json good_config() {
  return {{"ZUVO_IDENTITY_PROVIDER", "clerk"},
          {"ZUVO_CLERK_PUBLISHABLE_KEY", key_for("clerk.zuvo.example.app")},
          {"ZUVO_IDENTITY_BASE_URL", std::string(kAccountServiceOrigin)},
          {"ZUVO_ACCOUNT_CENTER_URL", "https://accounts.zuvo.example.app"},
          {"SOMETHING_ELSE", "ignored"}};
}

std::optional<IdentityConfig> read(const nlohmann::json& json) { return read_identity_config(json.dump()); }

TEST(Digest, Sha256KnownVector) {
  EXPECT_EQ(base::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(base::sha256_hex("abc", true), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(IdentityConfig, ReadsAGoodFile) {
  const auto config = read(good_config());
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->publishable_key, key_for("clerk.zuvo.example.app"));
  EXPECT_EQ(config->frontend_api_origin, "https://clerk.zuvo.example.app/");
  EXPECT_EQ(config->identity_base_url, std::string(kAccountServiceOrigin) + "/");
  EXPECT_EQ(config->account_center_url, "https://accounts.zuvo.example.app/");
  EXPECT_EQ(config->key_digest, base::sha256_hex(config->publishable_key).substr(0, 24));
  EXPECT_EQ(config->key_digest.size(), 24u);
  EXPECT_FALSE(config->hosted_auth_verified);
}

TEST(IdentityConfig, LiveKeysAndPortsAndTrailingSlashes) {
  auto json = good_config();
  json["ZUVO_CLERK_PUBLISHABLE_KEY"] = key_for("127.0.0.1:8443", "pk_live_");
  json["ZUVO_CLERK_WINDOWS_HOSTED_AUTH_VERIFIED"] = "true";
  for (const char* tail : {"/", "//"}) {
    json["ZUVO_IDENTITY_BASE_URL"] = std::string(kAccountServiceOrigin) + tail;
    const auto config = read(json);
    ASSERT_TRUE(config.has_value()) << tail;
    EXPECT_EQ(config->frontend_api_origin, "https://127.0.0.1:8443/");
    EXPECT_TRUE(config->hosted_auth_verified);
  }
}

TEST(IdentityConfig, ShortPayloadIsPaddedBeforeDecoding) {
  auto json = good_config();
  const std::string key = key_for("a.b.co");  // 7 bytes with the "$": 10 Base64 characters
  ASSERT_EQ(key.size() - 8, 10u);
  json["ZUVO_CLERK_PUBLISHABLE_KEY"] = key;
  const auto config = read(json);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->frontend_api_origin, "https://a.b.co/");
}

TEST(IdentityConfig, InvalidFiles) {
  struct Case {
    const char* what;
    const char* key;
    nlohmann::json value;  // null: the member is removed
  };
  const std::string origin(kAccountServiceOrigin);
  const Case cases[] = {
      {"provider with a capital", "ZUVO_IDENTITY_PROVIDER", "Clerk"},
      {"no provider", "ZUVO_IDENTITY_PROVIDER", nullptr},
      {"base URL with a path", "ZUVO_IDENTITY_BASE_URL", origin + "/api"},
      {"base URL with a query", "ZUVO_IDENTITY_BASE_URL", origin + "/?x=1"},
      {"base URL of another host", "ZUVO_IDENTITY_BASE_URL", "https://elsewhere.example.app"},
      {"base URL over http", "ZUVO_IDENTITY_BASE_URL", "http" + origin.substr(5)},
      {"no base URL", "ZUVO_IDENTITY_BASE_URL", nullptr},
      {"account center with a fragment", "ZUVO_ACCOUNT_CENTER_URL", "https://accounts.example.app/#x"},
      {"account center with a user", "ZUVO_ACCOUNT_CENTER_URL", "https://me@accounts.example.app/"},
      {"no account center", "ZUVO_ACCOUNT_CENTER_URL", nullptr},
      {"key without dollar", "ZUVO_CLERK_PUBLISHABLE_KEY",
       "pk_test_" + base::base64_encode(std::string("clerk.example.app"), base::Base64Alphabet::standard, false)},
      {"key to a host with a path", "ZUVO_CLERK_PUBLISHABLE_KEY", key_for("clerk.example.app/x")},
      {"key of another prefix", "ZUVO_CLERK_PUBLISHABLE_KEY", key_for("clerk.example.app", "sk_test_")},
      {"key too short", "ZUVO_CLERK_PUBLISHABLE_KEY", "pk_test"},
      {"key not Base64", "ZUVO_CLERK_PUBLISHABLE_KEY", "pk_test_!!!!"},
      {"a member that is not a string", "SOMETHING_ELSE", 5},
  };
  for (const Case& c : cases) {
    auto json = good_config();
    if (c.value.is_null()) {
      json.erase(c.key);
    } else {
      json[c.key] = c.value;
    }
    EXPECT_FALSE(read(json).has_value()) << c.what;
  }
  EXPECT_FALSE(read_identity_config(good_config().dump() + " x").has_value());
  EXPECT_FALSE(read_identity_config("[]").has_value());
  EXPECT_FALSE(read_identity_config("").has_value());
}

TEST(ParseOriginUrl, AcceptsOnlyPlainHttpsOrigins) {
  EXPECT_EQ(parse_origin_url("https://host.example"), "https://host.example/");
  EXPECT_EQ(parse_origin_url("https://host.example:444/"), "https://host.example:444/");
  for (const char* bad : {"https:///", "https://host/a", "https://u:p@host/",
                          "https://host/?q", "ftp://host/", "host.example"}) {
    EXPECT_FALSE(parse_origin_url(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace zuvo::desktop::identity
