#include "core/dictation/cleanup/chat_request.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/dictation/cleanup/cleanup_prompt.h"
#include "testing/fake_cloud.h"

namespace zuvo::core::dictation::cleanup {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

testing::FakeResponse answer(int status, std::string body) {
  testing::FakeResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

TEST(ChatRequestBody, HoldsTheModelRequestInKeyOrder) {
  const std::string body = chat_request_body(R"({"transcript":"x"})", 57);
  EXPECT_TRUE(body.starts_with(R"({"cache_prompt":true,"chat_template_kwargs":{"enable_thinking":false},"max_tokens":57,"messages":[{"content":"You clean up)"));
  EXPECT_TRUE(body.ends_with(R"("role":"user"}],"temperature":0,"top_p":1})"));
  const json parsed = json::parse(body);
  EXPECT_EQ(parsed["messages"][0]["role"], "system");
  EXPECT_EQ(parsed["messages"][0]["content"], std::string(cleanup_system_prompt()));
  EXPECT_EQ(parsed["messages"][1]["content"], R"({"transcript":"x"})");
  EXPECT_TRUE(parsed["temperature"].is_number_integer());
}

TEST(ReadChatAnswer, TakesTheFirstChoiceText) {
  struct Case { const char* body; std::optional<std::string> answer; };
  const Case cases[] = {
      {R"({"choices":[{"message":{"content":"Hi."},"finish_reason":"stop"}]})", "Hi."},
      {R"({"choices":[{"message":{"content":""}}]})", ""},
      {R"({"choices":[{"message":{"content":"Hi"},"finish_reason":"length"}]})", std::nullopt},
      {R"({"choices":[]})", std::nullopt},
      {R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
      {R"({"choices":[{"message":{"content":["a"]}}]})", std::nullopt},
      {R"({"error":"busy"})", std::nullopt},
      {R"(not json)", std::nullopt},
      {R"({"choices":[{"message":{"content":"x"}}]} trailing)", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = read_chat_answer(c.body);
    if (c.answer) {
      ASSERT_TRUE(got.has_value()) << c.body;
      EXPECT_EQ(*got, *c.answer);
    } else {
      ASSERT_FALSE(got.has_value()) << c.body;
      EXPECT_EQ(got.error(), ChatFailure::UnreadableAnswer) << c.body;
    }
  }
}

TEST(ChatFailureText, NamesEachFailure) {
  EXPECT_EQ(chat_failure_text(ChatFailure::TimedOut), "timed out");
  EXPECT_EQ(chat_failure_text(ChatFailure::EngineUnavailable), "engine unavailable");
  EXPECT_EQ(chat_failure_text(ChatFailure::UnreadableAnswer), "unreadable answer");
}

class RequestChatCompletion : public ::testing::Test {
 protected:
  std::expected<std::string, ChatFailure> ask(std::chrono::milliseconds timeout = 5s) {
    return request_chat_completion(*http_, cloud_.port(), "k3y", "{\"transcript\":\"hi\"}", 40, timeout);
  }
  testing::FakeCloud cloud_;
  base::Result<base::net::HttpClient> http_ = base::net::HttpClient::create();
};

TEST_F(RequestChatCompletion, SendsTheKeyAndReadsTheAnswer) {
  cloud_.route("POST", "/v1/chat/completions", [](const testing::FakeRequest&) {
    return answer(200, R"({"choices":[{"message":{"content":"Hi."},"finish_reason":"stop"}]})");
  });
  ASSERT_EQ(ask(), "Hi.");
  const auto requests = cloud_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer k3y");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(json::parse(requests[0].body)["max_tokens"], 40);
}

TEST_F(RequestChatCompletion, MapsFailures) {
  struct Case { int status; std::string body; ChatFailure failure; };
  const Case cases[] = {
      {401, "{}", ChatFailure::EngineUnavailable},
      {503, R"({"choices":[{"message":{"content":"x"}}]})", ChatFailure::EngineUnavailable},
      {200, "<html>", ChatFailure::UnreadableAnswer},
      {200, R"({"choices":[{"message":{"content":"cut"},"finish_reason":"length"}]})", ChatFailure::UnreadableAnswer},
      {200, std::string(kChatAnswerLimitBytes + 10, ' '), ChatFailure::UnreadableAnswer},
  };
  for (const auto& c : cases) {
    cloud_.route("POST", "/v1/chat/completions",
                 [&](const testing::FakeRequest&) { return answer(c.status, c.body); });
    const auto got = ask();
    ASSERT_FALSE(got.has_value()) << c.status;
    EXPECT_EQ(got.error(), c.failure) << c.status << " " << c.body.substr(0, 40);
  }
}

TEST_F(RequestChatCompletion, StalledServerTimesOut) {
  cloud_.stall("POST", "/v1/chat/completions");
  const auto got = ask(300ms);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), ChatFailure::TimedOut);
}

TEST(RequestChatCompletionNoServer, RefusedConnectionIsEngineUnavailable) {
  std::uint16_t port;
  { testing::FakeCloud gone; port = gone.port(); }
  auto http = base::net::HttpClient::create();
  const auto got = request_chat_completion(*http, port, "k", "{}", 10, 2s);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), ChatFailure::EngineUnavailable);
}

}  // namespace
}  // namespace zuvo::core::dictation::cleanup
