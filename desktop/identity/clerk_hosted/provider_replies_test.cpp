#include "desktop/identity/clerk_hosted/provider_replies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::identity {
namespace {

using nlohmann::json;

TEST(ProviderReplies, ClientIdJwtAndHostedPage) {
  EXPECT_EQ(read_client_id(R"({"response":{"id":"client_1"}})"), "client_1");
  EXPECT_EQ(read_session_jwt(R"({"jwt":"a.b.c","other":1})"), "a.b.c");
  EXPECT_EQ(read_hosted_auth_url(R"({"response":{"object":"hosted_auth","url":"https://acc.example/sign-in?x=1"}})"),
            "https://acc.example/sign-in?x=1");
  const char* malformed_client[] = {R"({"response":{"id":""}})", R"({"response":{"id":5}})", R"({"id":"c"})", "nope"};
  for (const char* body : malformed_client) EXPECT_EQ(read_client_id(body), std::unexpected(SignInError::malformed())) << body;
  EXPECT_EQ(read_session_jwt(R"({"jwt":""})"), std::unexpected(SignInError::malformed()));
  const char* malformed_page[] = {
      R"({"response":{"object":"client","url":"https://acc.example/"}})",
      R"({"response":{"object":"hosted_auth","url":"http://acc.example/"}})",
      R"({"response":{"object":"hosted_auth","url":"https://me:pw@acc.example/"}})",
      R"({"response":{"object":"hosted_auth","url":""}})",
      R"({"response":{"object":"hosted_auth"}})",
  };
  for (const char* body : malformed_page) {
    EXPECT_EQ(read_hosted_auth_url(body), std::unexpected(SignInError::malformed())) << body;
  }
}

json completion(json session) {
  return {{"response",
           {{"id", "client_1"},
            {"last_authentication_strategy", nullptr},
            {"sessions", json::array({{{"id", "sess_0"}, {"status", "ended"}}, std::move(session)})}}}};
}

json user_session() {
  return {{"id", "sess_1"},
          {"status", "active"},
          {"user",
           {{"id", "user_1"},
            {"primary_email_address_id", "e2"},
            {"email_addresses", json::array({{{"id", "e1"}, {"email_address", "first@example.com"}},
                                             {{"id", "e2"}, {"email_address", "primary@example.com"}}})},
            {"has_image", true},
            {"image_url", "https://img.example/u1.png"},
            {"external_accounts", json::array({{{"provider", "oauth_google"}, {"verification", {{"status", "verified"}}}},
                                               {{"provider", "oauth_github"}, {"verification", {{"status", "failed"}}}}})}}}};
}

TEST(ProviderReplies, SignedInCredential) {
  const auto credential = read_signed_in_credential(completion(user_session()).dump(), "sess_1", "tok");
  ASSERT_TRUE(credential.has_value());
  EXPECT_EQ(credential->device_token, "tok");
  EXPECT_EQ(credential->client_id, "client_1");
  EXPECT_EQ(credential->session_id, "sess_1");
  EXPECT_EQ(credential->provider_subject, "user_1");
  EXPECT_EQ(credential->email.value_or(""), "primary@example.com");
  EXPECT_EQ(credential->image_url.value_or(""), "https://img.example/u1.png");
  EXPECT_FALSE(credential->account_id.has_value());
  EXPECT_EQ(credential->sign_in_way.value_or(""), "oauth_google");
  EXPECT_FALSE(credential->developer_account.has_value());
}

TEST(ProviderReplies, SignedInCredentialMalformed) {
  auto inactive = user_session();
  inactive["status"] = "pending";
  auto no_user_id = user_session();
  no_user_id["user"].erase("id");
  json missing_id = completion(user_session());
  missing_id["response"]["sessions"][0].erase("id");
  json no_client = completion(user_session());
  no_client["response"].erase("id");
  for (const json& body : {completion(inactive), completion(no_user_id), missing_id, no_client}) {
    EXPECT_EQ(read_signed_in_credential(body.dump(), "sess_1", "tok"), std::unexpected(SignInError::malformed()))
        << body.dump();
  }
  EXPECT_EQ(read_signed_in_credential(completion(user_session()).dump(), "sess_9", "tok"),
            std::unexpected(SignInError::malformed()));
}

TEST(ProviderReplies, EmailAndPictureAreOptional) {
  json session = user_session();
  session["user"]["primary_email_address_id"] = "nobody";
  EXPECT_EQ(read_account_email(session), "first@example.com");
  session["user"]["email_addresses"] = json::array({{{"id", "e1"}, {"email_address", "no-at-sign"}}});
  session["public_user_data"] = {{"identifier", "public@example.com"}};
  EXPECT_EQ(read_account_email(session), "public@example.com");
  session["public_user_data"]["identifier"] = "+15550100";
  EXPECT_EQ(read_account_email(session), std::nullopt);

  EXPECT_EQ(read_picture_url(user_session()), "https://img.example/u1.png");
  const json bad_pictures[] = {"http://img.example/a.png", "https://img.example/a b.png",
                               std::string("https://img.example/\xC2\x85"), "https://u@img.example/a.png",
                               "https://img.example/" + std::string(2048, 'a'), 7};
  for (const json& url : bad_pictures) {
    json s = user_session();
    s["user"]["image_url"] = url;
    EXPECT_EQ(read_picture_url(s), std::nullopt) << url.dump();
  }
  json no_image = user_session();
  no_image["user"]["has_image"] = "true";
  EXPECT_EQ(read_picture_url(no_image), std::nullopt);
  // Still a good credential without them.
  json plain = user_session();
  plain["user"].erase("email_addresses");
  plain["user"]["has_image"] = false;
  const auto credential = read_signed_in_credential(completion(plain).dump(), "sess_1", "tok");
  ASSERT_TRUE(credential.has_value());
  EXPECT_FALSE(credential->email.has_value());
  EXPECT_FALSE(credential->image_url.has_value());
}

TEST(ProviderReplies, SignInMethods) {
  json body = completion(user_session());
  body["response"]["sessions"][1]["user"]["created_at"] = 1.7e300;
  body["response"]["sessions"][1]["user"]["password_enabled"] = true;
  body["response"]["sessions"][1]["user"]["passkeys"] = json::array({{{"id", "pk"}}});
  const auto methods = read_sign_in_methods(body.dump(), "sess_1");
  EXPECT_EQ(methods.created_at, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(methods.providers, (std::vector<std::string>{"oauth_google"}));
  EXPECT_TRUE(methods.password_enabled);
  EXPECT_TRUE(methods.has_passkeys);
  EXPECT_FALSE(methods.last_strategy.has_value());
  body["response"]["last_authentication_strategy"] = "oauth_apple";
  EXPECT_EQ(read_sign_in_methods(body.dump(), "sess_1").last_strategy, "oauth_apple");
  EXPECT_EQ(read_sign_in_methods(body.dump(), "sess_9"), SignInMethods{});
  EXPECT_EQ(read_sign_in_methods("[]", "sess_1"), SignInMethods{});
}

TEST(ProviderReplies, StrategyAndText) {
  struct Case {
    SignInMethods methods;
    std::optional<std::string> strategy;
  };
  const Case cases[] = {
      {{.last_strategy = "oauth_google", .providers = {"oauth_github"}}, "oauth_google"},
      {{.providers = {"oauth_github"}}, "oauth_github"},
      {{.providers = {"oauth_github"}, .password_enabled = true}, std::nullopt},
      {{.providers = {"oauth_github"}, .has_passkeys = true}, std::nullopt},
      {{.providers = {"a", "b"}}, std::nullopt},
      {{.password_enabled = true, .has_passkeys = true}, std::nullopt},
      {{.password_enabled = true}, "password"},
      {{.has_passkeys = true}, "passkey"},
      {{}, "email_code"},
  };
  for (const Case& c : cases) EXPECT_EQ(sign_in_strategy(c.methods), c.strategy);

  const std::pair<std::optional<std::string>, const char*> texts[] = {
      {"oauth_google", "Signed in with Google"},      {"oauth_token_google", "Signed in with Google"},
      {"oauth_saml", "Signed in with your company account"}, {"enterprise_sso", "Signed in with your company account"},
      {"Google", "Signed in"},                         {std::nullopt, "Signed in"},
      {"email_link", "Signed in with email"},          {"passkey", "Signed in with a passkey"},
      {"oauth_", "Signed in"},
  };
  for (const auto& [strategy, text] : texts) EXPECT_EQ(sign_in_way_text(strategy), text) << strategy.value_or("-");
}

TEST(ProviderReplies, Verification) {
  const auto state = read_verification(R"({"response":{"status":"needs_first_factor",
      "supported_first_factors":[{"strategy":"password"},{"strategy":"email_code","email_address_id":"idn_1","safe_identifier":"m***@example.com"}],
      "first_factor_verification":{"expire_at":1700000000123}}})");
  ASSERT_TRUE(state.has_value());
  EXPECT_FALSE(state->complete);
  EXPECT_EQ(state->email_factor, (EmailFactor{"idn_1", "m***@example.com"}));
  EXPECT_EQ(state->expire_at, 1700000000);

  const auto seconds = read_verification(R"({"status":"complete","first_factor_verification":{"expire_at":100000000000}})");
  ASSERT_TRUE(seconds.has_value());
  EXPECT_TRUE(seconds->complete);
  EXPECT_EQ(seconds->expire_at, 100000000000);
  const auto millis = read_verification(R"({"status":"complete","first_factor_verification":{"expire_at":100000000001}})");
  EXPECT_EQ(millis->expire_at, 100000000);
  const auto as_float = read_verification(R"({"status":"complete","first_factor_verification":{"expire_at":5.0}})");
  EXPECT_EQ(as_float->expire_at, std::nullopt);
  const auto blank_factor = read_verification(
      R"({"status":"needs_first_factor","supported_first_factors":[{"strategy":"email_code","email_address_id":""}]})");
  EXPECT_EQ(blank_factor->email_factor, std::nullopt);

  for (const char* body : {R"({"status":"done"})", R"({"response":{"status":5}})", "oops"}) {
    EXPECT_EQ(read_verification(body), std::unexpected(SignInError::malformed())) << body;
  }
}

}  // namespace
}  // namespace zuvo::desktop::identity
