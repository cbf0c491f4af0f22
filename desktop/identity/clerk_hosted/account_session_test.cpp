#include "desktop/identity/clerk_hosted/account_session.h"

#include <gtest/gtest.h>

#include <deque>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::identity {
namespace {

using nlohmann::json;

constexpr std::string_view kSubject = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Answers by path from queues the test fills; records every request.
class ScriptedTransport final : public HttpTransport {
 public:
  base::Result<HttpReply> send(const HttpRequest& request) override {
    requests.push_back(request);
    for (auto& [needle, replies] : script) {
      if (request.url.find(needle) != std::string::npos && !replies.empty()) {
        HttpReply reply = replies.front();
        if (replies.size() > 1) replies.pop_front();
        return reply;
      }
    }
    return HttpReply{{}, "{}", 404};
  }
  std::size_t count(std::string_view needle) const {
    return static_cast<std::size_t>(std::ranges::count_if(
        requests, [&](const HttpRequest& r) { return r.url.find(needle) != std::string::npos; }));
  }
  std::vector<std::pair<std::string, std::deque<HttpReply>>> script;
  std::vector<HttpRequest> requests;
};

Credential credential() {
  Credential c;
  c.device_token = "client-token";
  c.client_id = "client_1";
  c.session_id = "sess_1";
  c.provider_subject = "user_1";
  c.email = std::string("ada@example.com");
  return c;
}

json good_reply() {
  return json{{"version", 1},
              {"subject", kSubject},
              {"credential",
               {{"kind", "clerk_session"},
                {"subject", "user_1"},
                {"sessionId", "sess_1"},
                {"issuedAt", 1700000000},
                {"expiresAt", 1700000600},
                {"isAnonymous", false},
                {"authenticatedHuman", true}}},
              {"requiresTokenRefresh", false}};
}

IdentityConfig config() {
  IdentityConfig c;
  c.frontend_api_origin = "https://frontend.example/";
  c.identity_base_url = "https://accounts.example/";
  return c;
}

HttpReply reply(std::uint16_t status, const json& body) { return HttpReply{{}, body.dump(), status}; }

TEST(AccountSessionReply, EveryRuleRefusesTheReply) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
  };
  const std::vector<Case> cases = {
      {"other session", [](json& j) { j["credential"]["sessionId"] = "sess_2"; }},
      {"other provider subject", [](json& j) { j["credential"]["subject"] = "user_2"; }},
      {"issued equals expiry", [](json& j) { j["credential"]["expiresAt"] = 1700000000; }},
      {"float expiry", [](json& j) { j["credential"]["expiresAt"] = 1.7e9; }},
      {"upper-case subject", [](json& j) { j["subject"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }},
      {"braced subject", [](json& j) { j["subject"] = "{0f8fad5b-d9cb-469f-a165-70867728950e}"; }},
      {"anonymous absent", [](json& j) { j["credential"].erase("isAnonymous"); }},
      {"not human", [](json& j) { j["credential"]["authenticatedHuman"] = false; }},
      {"other kind", [](json& j) { j["credential"]["kind"] = "api_key"; }},
      {"version 2", [](json& j) { j["version"] = 2; }},
      {"refresh flag absent", [](json& j) { j.erase("requiresTokenRefresh"); }},
  };
  for (const auto& c : cases) {
    json body = good_reply();
    c.change(body);
    EXPECT_FALSE(read_account_session(body.dump(), credential()).has_value()) << c.name;
  }
  const auto read = read_account_session(good_reply().dump(), credential());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->subject, kSubject);
  EXPECT_EQ(read->expires_at, 1700000600);
  EXPECT_FALSE(read->recent_authentication.has_value());
}

TEST(AccountSessionReply, IsolationNeedsTheExactError) {
  EXPECT_TRUE(is_account_isolation_reply(403, R"({"error":"account_isolation_required"})"));
  EXPECT_FALSE(is_account_isolation_reply(403, R"({"error":"forbidden"})"));
  EXPECT_FALSE(is_account_isolation_reply(401, R"({"error":"account_isolation_required"})"));
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { token_replies({reply(200, json{{"jwt", "jwt-1"}})}); }
  void token_replies(std::deque<HttpReply> replies) { set("/tokens", std::move(replies)); }
  void account_replies(std::deque<HttpReply> replies) { set("/functions/v1/account/session", std::move(replies)); }
  void set(const std::string& needle, std::deque<HttpReply> replies) {
    for (auto& entry : http.script) {
      if (entry.first == needle) {
        entry.second = std::move(replies);
        return;
      }
    }
    http.script.emplace_back(needle, std::move(replies));
  }
  SignInResult<AccountSession> exchange() { return exchange_account_session(config(), http, credential(), {}); }

  ScriptedTransport http;
};

TEST_F(ExchangeTest, GoodReplyGivesTheSessionWithTheBearerToken) {
  json body = good_reply();
  body["recentAuthentication"] = true;
  account_replies({reply(200, body)});
  const auto session = exchange();
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->token, "jwt-1");
  EXPECT_EQ(session->subject, kSubject);
  EXPECT_EQ(session->email, "ada@example.com");
  EXPECT_EQ(session->recent_authentication, true);
  const auto& last = http.requests.back();
  EXPECT_EQ(last.url, "https://accounts.example/functions/v1/account/session");
  ASSERT_EQ(last.headers.size(), 1u);
  EXPECT_EQ(last.headers[0].second, "Bearer jwt-1");
}

TEST_F(ExchangeTest, RetriesOnceAfter401AndOnceAfterRefreshDemand) {
  account_replies({reply(401, json::object()), reply(200, good_reply())});
  EXPECT_TRUE(exchange().has_value());
  EXPECT_EQ(http.count("/tokens"), 2u);

  http.requests.clear();
  account_replies({reply(401, json{{"errors", {{{"code", "x"}}}}})});
  const auto twice = exchange();
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), SignInError::provider(401, {"x"}));

  json refresh = good_reply();
  refresh["requiresTokenRefresh"] = true;
  account_replies({reply(200, refresh), reply(200, good_reply())});
  EXPECT_TRUE(exchange().has_value());
  account_replies({reply(200, refresh)});
  EXPECT_EQ(exchange().error(), SignInError::malformed());
}

TEST_F(ExchangeTest, StatusesMapToTheirErrors) {
  account_replies({reply(403, json{{"error", "account_isolation_required"}})});
  EXPECT_EQ(exchange().error().kind, SignInError::Kind::company_account);
  account_replies({reply(403, json{{"error", "forbidden"}})});
  EXPECT_EQ(exchange().error(), SignInError::provider(403, {}));
}

TEST_F(ExchangeTest, RefusedTokenOfAnEndedSessionIsRejected) {
  token_replies({reply(404, json{{"errors", {{{"code", "resource_not_found"}}}}})});
  set("/v1/client/sessions/sess_1?", {reply(200, json{{"response", {{"id", "sess_1"}, {"status", "revoked"}}}})});
  EXPECT_EQ(exchange().error(), SignInError::session_rejected());
  set("/v1/client/sessions/sess_1?", {reply(200, json{{"response", {{"id", "sess_1"}, {"status", "active"}}}})});
  EXPECT_EQ(exchange().error(), SignInError::provider(404, {"resource_not_found"}));
}

TEST_F(ExchangeTest, RotatedClientTokenReachesTheSaver) {
  HttpReply rotated = reply(200, json{{"jwt", "jwt-1"}});
  rotated.authorization = {"new-client-token"};
  token_replies({rotated});
  account_replies({reply(200, good_reply())});
  std::optional<std::string> saved;
  auto session = exchange_account_session(config(), http, credential(), [&](const Credential& c) -> SignInResult<void> {
    saved = c.device_token;
    return {};
  });
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(saved, "new-client-token");
  const auto refused = exchange_account_session(config(), http, credential(), [](const Credential&) -> SignInResult<void> {
    return std::unexpected(SignInError::refused(SignInRefusal::superseded));
  });
  EXPECT_EQ(refused.error(), SignInError::refused(SignInRefusal::superseded));
}

}  // namespace
}  // namespace zuvo::desktop::identity
