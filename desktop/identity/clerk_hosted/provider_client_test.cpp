#include "desktop/identity/clerk_hosted/provider_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "base/log.h"
#include "desktop/identity/clerk_flow/attempt_secrets.h"
#include "desktop/identity/clerk_hosted/provider_replies.h"
#include "testing/fake_cloud.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::identity {
namespace {

using testing::FakeCloud;
using testing::FakeRequest;
using testing::FakeResponse;

constexpr const char* kTestOrigin = "https://account-service.zuvo.example.app";

// A fake frontend API on loopback TLS, and the configuration that points at it.
class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string host = "127.0.0.1:" + std::to_string(cloud.port());
    const std::string key = "pk_test_" + base::base64_encode(host + "$", base::Base64Alphabet::standard, false);
    const std::string json = R"({"ZUVO_IDENTITY_PROVIDER":"clerk","ZUVO_CLERK_PUBLISHABLE_KEY":")" + key +
                             R"(","ZUVO_IDENTITY_BASE_URL":")" + kTestOrigin +
                             R"(","ZUVO_ACCOUNT_CENTER_URL":"https://accounts.zuvo.example.app"})";
    auto read = read_identity_config(json, kTestOrigin);
    ASSERT_TRUE(read.has_value());
    config = *read;
    TransportOptions options;
    options.extra_ca_pem = cloud.certificate_pem();
    auto built = build_http_client(options);
    ASSERT_TRUE(built.has_value());
    http = std::move(*built);
  }

  void answer(const char* method, const char* path, FakeResponse response) {
    cloud.route(method, path, [response](const FakeRequest&) { return response; });
  }

  SignInResult<ProviderReply> request(const char* method, const std::string& path,
                                      std::optional<std::string> token = std::nullopt,
                                      std::optional<std::string> id = std::nullopt,
                                      std::optional<HttpPairs> form = std::nullopt) {
    return provider_request(config, *http, method, path, token, id, form);
  }

  FakeCloud cloud{testing::FakeCloudOptions{.tls = true}};
  IdentityConfig config;
  std::unique_ptr<BlockingHttpClient> http;
};

std::vector<std::string> header_names(const FakeRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) {
    if (name == "Authorization" || name.starts_with("x-")) names.push_back(name);
  }
  return names;
}

TEST_F(ProviderTest, NewClientGoesToTheFrontendApiWithOnlyTheDeviceHeaders) {
  answer("GET", "/v1/client", {200, {{"Authorization", "client-token-1"}}, R"({"response":{"id":"client_1"}})"});
  const auto reply = request("GET", "/v1/client");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->token, "client-token-1");
  EXPECT_EQ(read_client_id(reply->body), "client_1");
  const auto seen = cloud.requests().at(0);
  EXPECT_EQ(seen.target, "/v1/client?_is_native=true");
  EXPECT_EQ(header_names(seen), (std::vector<std::string>{"x-device-type", "x-bundle-id"}));
  EXPECT_EQ(seen.header("x-device-type"), "windows");
  EXPECT_EQ(seen.header("x-bundle-id"), "KemulanInvestments.RoduRoz");
}

TEST_F(ProviderTest, TokenAndClientIdAreSentAsHeldAndSessionIdsAreEncoded) {
  answer("POST", "/v1/client/sessions/sess%201/remove", {200, {}, "{}"});
  Credential credential;
  credential.device_token = "Bearer tok";
  credential.client_id = "client_1";
  credential.session_id = "sess 1";
  ASSERT_TRUE(remove_provider_session(config, *http, credential).has_value());
  const auto seen = cloud.requests().at(0);
  EXPECT_EQ(seen.target, "/v1/client/sessions/sess%201/remove?_is_native=true");
  EXPECT_EQ(header_names(seen),
            (std::vector<std::string>{"Authorization", "x-clerk-client-id", "x-device-type", "x-bundle-id"}));
  EXPECT_EQ(seen.header("Authorization"), "Bearer tok");
  EXPECT_EQ(seen.header("x-clerk-client-id"), "client_1");
  EXPECT_EQ(seen.body, "");
}

TEST_F(ProviderTest, RepliesBecomeExactErrors) {
  struct Case {
    const char* what;
    FakeResponse response;
    SignInResult<std::optional<std::string>> expected;  // the token, or the error
  };
  const auto rejected = std::unexpected(SignInError::session_rejected());
  const Case cases[] = {
      {"two tokens on a 200", {200, {{"Authorization", "a"}, {"Authorization", "b"}}, "{}"}, rejected},
      {"the word bearer alone", {200, {{"Authorization", "Bearer"}}, "{}"}, rejected},
      {"bearer in other case", {200, {{"Authorization", "bEaReR"}}, "{}"}, rejected},
      {"bearer and a token is a token", {200, {{"Authorization", "Bearer abc"}}, "{}"}, std::optional<std::string>("Bearer abc")},
      {"no token", {204, {}, ""}, std::optional<std::string>()},
      {"gone session", {401, {}, R"({"errors":[{"code":"other"},{"code":"session_not_found"}]})"}, rejected},
      {"gone client", {401, {}, R"({"errors":[{"code":"client_token_invalid"}]})"}, rejected},
      {"401 with another code",
       {401, {}, R"({"errors":[{"code":"form_code_incorrect"}]})"},
       std::unexpected(SignInError::provider(401, {"form_code_incorrect"}))},
      {"gone code on a 403", {403, {}, R"({"errors":[{"code":"session_not_found"}]})"},
       std::unexpected(SignInError::provider(403, {"session_not_found"}))},
      {"500 without JSON", {500, {}, "<html>oops</html>"}, std::unexpected(SignInError::provider(500, {}))},
      {"a token on a failed reply is dropped, a bad one still rejects",
       {500, {{"Authorization", " "}}, "{}"}, rejected},
  };
  for (const Case& c : cases) {
    answer("GET", "/v1/client", c.response);
    const auto reply = request("GET", "/v1/client");
    if (c.expected) {
      ASSERT_TRUE(reply.has_value()) << c.what;
      EXPECT_EQ(reply->token, *c.expected) << c.what;
    } else {
      ASSERT_FALSE(reply.has_value()) << c.what;
      EXPECT_EQ(reply.error(), c.expected.error()) << c.what;
    }
  }
}

TEST_F(ProviderTest, TransportFailureIsNetworkWithItsText) {
  cloud.stall("GET", "/v1/client");
  TransportOptions options;
  options.extra_ca_pem = cloud.certificate_pem();
  options.total_timeout = std::chrono::milliseconds(800);
  auto quick = build_http_client(options);
  ASSERT_TRUE(quick.has_value());
  const auto reply = provider_request(config, **quick, "GET", "/v1/client", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), SignInError::network_error("timeout"));
}

TEST_F(ProviderTest, PathsThatCannotBeJoinedAreMalformed) {
  const auto reply = request("GET", "v1/client");
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), SignInError::malformed());
  EXPECT_TRUE(cloud.requests().empty());
}

TEST(ProviderForms, FieldsInOrder) {
  hub::platform::Pending pending;
  pending.state = "st";
  pending.verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  // RFC 7636 appendix B: the S256 challenge of this verifier.
  EXPECT_EQ(hosted_auth_form(kSignInRedirectUrl, pending),
            (HttpPairs{{"redirect_url", "zuvo-dev://auth-callback"},
                       {"state", "st"},
                       {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
                       {"mode", "sign-in"}}));
  EXPECT_EQ(completion_form("n", "v"), (HttpPairs{{"_method", "GET"}, {"rotating_token_nonce", "n"}, {"code_verifier", "v"}}));
  EXPECT_EQ(verify_form(), (HttpPairs{{"level", "first_factor"}}));
  EXPECT_EQ(prepare_code_form("idn_1"), (HttpPairs{{"strategy", "email_code"}, {"email_address_id", "idn_1"}}));
  EXPECT_EQ(attempt_code_form("123456"), (HttpPairs{{"strategy", "email_code"}, {"code", "123456"}}));
}

TEST(ProviderValues, PercentEncodingAndEndedStatuses) {
  EXPECT_EQ(percent_encode_segment("aZ09-._~ /%é"), "aZ09-._~%20%2F%25%C3%A9");
  for (const char* s : {"ended", "expired", "removed", "revoked", "replaced", "abandoned"}) {
    EXPECT_TRUE(is_ended_session_status(s)) << s;
  }
  for (const char* s : {"active", "Ended", ""}) EXPECT_FALSE(is_ended_session_status(s)) << s;
  EXPECT_EQ(read_error_codes(R"({"errors":[{"code":"a"},{"nocode":1},{"code":2},{"code":"b"}]})"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(read_error_codes("not json").empty());
}

TEST(ProviderValues, CodeFailures) {
  using V = std::vector<std::string>;
  EXPECT_EQ(classify_code_failure(429, V{"form_code_incorrect"}), CodeFailure::rate_limited);
  EXPECT_EQ(classify_code_failure(422, V{"form_code_incorrect", "too_many_requests"}), CodeFailure::rate_limited);
  EXPECT_EQ(classify_code_failure(422, V{"verification_expired", "form_code_incorrect"}), CodeFailure::expired);
  EXPECT_EQ(classify_code_failure(422, V{"unknown", "too_many_attempts"}), CodeFailure::exhausted);
  EXPECT_EQ(classify_code_failure(422, V{"form_param_format_invalid"}), CodeFailure::incorrect);
  EXPECT_EQ(classify_code_failure(422, V{}), std::nullopt);
  EXPECT_EQ(classify_code_failure(422, V{"unknown"}), std::nullopt);
}

// A sign-in run against the fake provider writes the log, and the log holds no token, nonce,
// verifier or state.
TEST_F(ProviderTest, SignInRunLogsNoSecret) {
  testing::TempDir logs;
  ASSERT_TRUE(base::log::init_hub_log(logs.path(), {.level = base::log::Level::debug}).has_value());
  answer("GET", "/v1/client", {200, {{"Authorization", "secret-client-token-1"}}, R"({"response":{"id":"client_1"}})"});
  answer("POST", "/v1/client/hosted_auth",
         {200, {{"Authorization", "secret-client-token-2"}},
          R"({"response":{"object":"hosted_auth","url":"https://accounts.example.app/sign-in"}})"});
  answer("POST", "/v1/client",
         {200, {{"Authorization", "secret-client-token-3"}},
          R"({"response":{"id":"client_1","sessions":[{"id":"sess_1","status":"active","user":{"id":"user_1"}}]}})"});

  auto client = request("GET", "/v1/client");
  ASSERT_TRUE(client.has_value());
  auto pending = new_pending(*client->token, *read_client_id(client->body), 1'700'000'000);
  auto page = request("POST", "/v1/client/hosted_auth", pending.device_token, pending.client_id,
                      hosted_auth_form(kSignInRedirectUrl, pending));
  ASSERT_TRUE(page.has_value());
  ASSERT_TRUE(read_hosted_auth_url(page->body).has_value());
  pending.device_token = *page->token;
  const std::string nonce = "secret-nonce-value";
  auto done = request("POST", "/v1/client", pending.device_token, pending.client_id,
                      completion_form(nonce, pending.verifier));
  ASSERT_TRUE(done.has_value());
  const auto credential = read_signed_in_credential(done->body, "sess_1", *done->token);
  ASSERT_TRUE(credential.has_value());
  EXPECT_EQ(credential->device_token, "secret-client-token-3");
  base::log::shutdown();

  std::ifstream in(logs.path() / "hub.log");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  EXPECT_NE(log.find("provider request POST /v1/client/hosted_auth status=200"), std::string::npos) << log;
  for (const std::string& secret : {std::string("secret-client-token"), nonce, pending.verifier, pending.state}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace zuvo::desktop::identity
