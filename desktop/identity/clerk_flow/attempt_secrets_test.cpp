#include "desktop/identity/clerk_flow/attempt_secrets.h"

#include <gtest/gtest.h>

#include "desktop/identity/clerk_flow/percent_decode.h"

namespace zuvo::desktop::identity {
namespace {

constexpr std::string_view kRedirect = "zuvo-dev://auth-callback";
constexpr std::int64_t kCreated = 1'700'000'000;

hub::platform::Pending pending() {
  hub::platform::Pending p;
  p.state = "St4te-value_x";
  p.verifier = "verifier";
  p.created_at = kCreated;
  return p;
}

std::optional<CallbackValues> check(std::string_view url, std::int64_t now = kCreated + 5) {
  return check_sign_in_callback(url, kRedirect, pending(), now);
}

TEST(NewPending, MakesFreshUrlSafeSecrets) {
  const auto a = new_pending("client-token", "client_1", kCreated);
  const auto b = new_pending("client-token", "client_1", kCreated);
  EXPECT_NE(a.state, b.state);
  EXPECT_NE(a.verifier, b.verifier);
  EXPECT_NE(a.state, a.verifier);
  for (const auto* text : {&a.state, &a.verifier, &b.state, &b.verifier}) {
    ASSERT_EQ(text->size(), 43u);
    EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
  }
  EXPECT_EQ(a.device_token, "client-token");
  EXPECT_EQ(a.client_id, "client_1");
  EXPECT_EQ(a.created_at, kCreated);
}

TEST(CallbackBase, SchemeHostAndPath) {
  EXPECT_EQ(callback_base("zuvo-dev://auth-callback"), "zuvo-dev://auth-callback");
  EXPECT_EQ(callback_base("zuvo-dev://auth-callback/?a=1"), "zuvo-dev://auth-callback");
  EXPECT_EQ(callback_base("zuvo-dev://auth-callback:99/x#f"), "zuvo-dev://auth-callback/x");
  EXPECT_EQ(callback_base("https://user@example.test/p/q"), "https://example.test/p/q");
  EXPECT_EQ(callback_base("mailto:x@example.test"), "mailto://x@example.test");
  EXPECT_EQ(callback_base("no scheme here"), std::nullopt);
  EXPECT_EQ(callback_base("/relative"), std::nullopt);
}

TEST(PercentDecode, KeepsWhatIsNoEscape) {
  EXPECT_EQ(percent_decode_component("a%41b"), "aAb");
  EXPECT_EQ(percent_decode_component("%e2%80%99"), "\u2019");
  EXPECT_EQ(percent_decode_component("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode_component("100%"), "100%");
  EXPECT_EQ(percent_decode_component("a+b"), "a+b");
  EXPECT_EQ(percent_decode_component("%ff"), std::nullopt);
  EXPECT_EQ(percent_decode_component(""), "");
}

TEST(CallbackCheck, TimeWindowIncludesBothBounds) {
  const std::string url = "zuvo-dev://auth-callback?state=St4te-value_x&rotating_token_nonce=n&created_session_id=s";
  EXPECT_TRUE(check(url, kCreated + 900));
  EXPECT_FALSE(check(url, kCreated + 901));
  EXPECT_TRUE(check(url, kCreated - 60));
  EXPECT_FALSE(check(url, kCreated - 61));
}

TEST(CallbackCheck, Outcomes) {
  struct Case {
    const char* name;
    std::string url;
    bool accepted;
  };
  const std::string members = "state=St4te-value_x&rotating_token_nonce=nonce1&created_session_id=sess_1";
  const Case cases[] = {
      {"plain", "zuvo-dev://auth-callback?" + members, true},
      {"upper-case scheme and host", "ZUVO-DEV://AUTH-CALLBACK?" + members, true},
      {"members in another order with extras",
       "zuvo-dev://auth-callback?created_session_id=sess_1&x=1&&flag&rotating_token_nonce=nonce1&state=St4te-value_x",
       true},
      {"path slash", "zuvo-dev://auth-callback/?" + members, true},
      {"other path", "zuvo-dev://auth-callback/x?" + members, false},
      {"port", "zuvo-dev://auth-callback:8080?" + members, false},
      {"fragment", "zuvo-dev://auth-callback?" + members + "#top", false},
      {"user", "zuvo-dev://me@auth-callback?" + members, false},
      {"password", "zuvo-dev://:pw@auth-callback?" + members, false},
      {"other scheme", "zuvo://auth-callback?" + members, false},
      {"other host", "zuvo-dev://auth-callback2?" + members, false},
      {"state twice", "zuvo-dev://auth-callback?" + members + "&state=St4te-value_x", false},
      {"state twice once encoded", "zuvo-dev://auth-callback?" + members + "&%73tate=x", false},
      {"state in other case", "zuvo-dev://auth-callback?state=st4te-value_x&rotating_token_nonce=n&created_session_id=s",
       false},
      {"state percent-encoded", "zuvo-dev://auth-callback?state=St4te%2Dvalue%5Fx&rotating_token_nonce=n&created_session_id=s",
       true},
      {"state with plus", "zuvo-dev://auth-callback?state=St4te+value_x&rotating_token_nonce=n&created_session_id=s",
       false},
      {"state missing", "zuvo-dev://auth-callback?rotating_token_nonce=n&created_session_id=s", false},
      {"nonce missing", "zuvo-dev://auth-callback?state=St4te-value_x&created_session_id=s", false},
      {"code without value", "zuvo-dev://auth-callback?state=St4te-value_x&rotating_token_nonce&created_session_id=s",
       false},
      {"nonce only spaces", "zuvo-dev://auth-callback?state=St4te-value_x&rotating_token_nonce=%20%20&created_session_id=s",
       false},
      {"session id blank", "zuvo-dev://auth-callback?state=St4te-value_x&rotating_token_nonce=n&created_session_id=%09",
       false},
      {"value not UTF-8", "zuvo-dev://auth-callback?" + members + "&x=%ff", false},
      {"no query", "zuvo-dev://auth-callback", false},
      {"not a URL", "auth-callback?" + members, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(c.url).has_value(), c.accepted) << c.name;
  }
  EXPECT_FALSE(check_sign_in_callback("zuvo-dev://auth-callback?" + members, "not a url", pending(), kCreated));
}

TEST(CallbackCheck, ReturnsTheDecodedUntrimmedValues) {
  const auto values = check(
      "zuvo-dev://auth-callback?state=St4te-value_x&rotating_token_nonce=%20n%zz+1&created_session_id=sess%5F1");
  ASSERT_TRUE(values);
  EXPECT_EQ(values->nonce.view(), " n%zz+1");
  EXPECT_EQ(values->created_session_id, "sess_1");
}

TEST(CallbackCheck, CallbackOfAnotherAttemptIsRefused) {
  // A replayed callback carries the state of the attempt it was made for, never a newer one's.
  const auto first = new_pending("t", "c", kCreated);
  const auto second = new_pending("t", "c", kCreated);
  const std::string url =
      "zuvo-dev://auth-callback?state=" + first.state + "&rotating_token_nonce=n&created_session_id=s";
  EXPECT_TRUE(check_sign_in_callback(url, kRedirect, first, kCreated));
  EXPECT_FALSE(check_sign_in_callback(url, kRedirect, second, kCreated));
}

}  // namespace
}  // namespace zuvo::desktop::identity
