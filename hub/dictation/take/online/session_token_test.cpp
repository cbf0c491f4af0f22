#include "hub/dictation/take/online/session_token.h"

#include <gtest/gtest.h>

#include <vector>

#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take::online {
namespace {

class ScriptedSource final : public SessionTokenSource {
 public:
  std::optional<DictationSession> session{DictationSession{"user_1", 4}};
  std::vector<std::expected<SessionToken, std::string>> answers;  // one per call, in order
  std::vector<bool> forced;

  std::optional<DictationSession> current_session() override { return session; }
  std::expected<SessionToken, std::string> service_session_context(const DictationSession&, bool force) override {
    forced.push_back(force);
    auto answer = answers.at(forced.size() - 1);
    return answer;
  }
};

SessionToken token(std::string text, std::int64_t expires_at, std::string user = "user_1") {
  return {base::SecretString(text), {std::move(user), 4}, expires_at};
}

class SessionTokenTest : public ::testing::Test {
 protected:
  os::ManualClock clock_;  // 2024-01-01T00:00:00Z
  const std::int64_t now_ = 1704067200;
  const TakeIdentity take_{"user_1", 4};
  ScriptedSource source_;
};

TEST_F(SessionTokenTest, RenewsOnlyBelowSixtySecondsLeft) {
  source_.answers = {token("a", now_ + 60)};
  auto kept = dictation_session_token(take_, source_, clock_);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->token.view(), "a");
  EXPECT_EQ(source_.forced, (std::vector<bool>{false}));

  source_ = {};
  source_.answers = {token("a", now_ + 59), token("b", now_ + 3600)};
  auto renewed = dictation_session_token(take_, source_, clock_);
  ASSERT_TRUE(renewed.has_value());
  EXPECT_EQ(renewed->token.view(), "b");
  EXPECT_EQ(source_.forced, (std::vector<bool>{false, true}));
}

TEST_F(SessionTokenTest, FailedRenewalKeepsTheOldTokenButAnotherAccountsTokenIsRefused) {
  source_.answers = {token("a", now_ + 10), std::unexpected(std::string("offline"))};
  auto kept = dictation_session_token(take_, source_, clock_);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->token.view(), "a");

  source_ = {};
  source_.answers = {token("a", now_ + 10), token("z", now_ + 3600, "user_2")};
  EXPECT_EQ(dictation_session_token(take_, source_, clock_).error(), "not_signed_in");
}

TEST_F(SessionTokenTest, SessionMismatchAndSourceFailuresAreAnswered) {
  source_.session = DictationSession{"user_1", 5};
  EXPECT_EQ(dictation_session_token(take_, source_, clock_).error(), "not_signed_in");
  source_.session = DictationSession{std::nullopt, 4};
  EXPECT_EQ(dictation_session_token(take_, source_, clock_).error(), "not_signed_in");
  source_.session = DictationSession{"user_1", 4};
  source_.answers = {std::unexpected(std::string("offline"))};
  EXPECT_EQ(dictation_session_token(take_, source_, clock_).error(), "offline");
}

TEST(RealtimeSocketUrl, KeepsThePortDropsThePathAndNeedsTheSecureScheme) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://speech.example:8443/api?x#y", "wss://speech.example:8443/v1/realtime"},
      {"https://speech.example", "wss://speech.example/v1/realtime"},
      {"http://speech.example", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
  };
  for (const auto& [origin, want] : cases) EXPECT_EQ(realtime_socket_url(origin), want) << origin;
}

TEST(ClockSkewText, AddsTheNoteFromFiveSecondsOn) {
  EXPECT_EQ(clock_skew_text("rev=3", 4.9), "rev=3");
  EXPECT_EQ(clock_skew_text("rev=3", std::nullopt), "rev=3");
  EXPECT_EQ(clock_skew_text("rev=3", -12.4), "rev=3; this PC's clock is about 12 s ahead of the sign-in server's");
  EXPECT_EQ(clock_skew_text("rev=3", 7.0), "rev=3; this PC's clock is about 7 s behind the sign-in server's");
}

TEST(ClassifyRequestFailure, MapsStatusesAndTransportFailures) {
  const std::vector<std::pair<RequestFailure, int>> cases = {
      {{200, ""}, 0}, {{299, ""}, 0}, {{413, ""}, 7}, {{429, ""}, 4}, {{502, ""}, 3},  {{503, ""}, 3},
      {{504, ""}, 3}, {{501, ""}, 8}, {{505, ""}, 8}, {{401, ""}, 8}, {{{}, "timeout"}, 2},
      {{{}, "connect"}, 3}, {{{}, "request"}, 3}, {{{}, "body"}, 3}, {{{}, "too_large"}, 8}, {{{}, "tls"}, 255},
  };
  for (const auto& [failure, code] : cases) {
    EXPECT_EQ(classify_request_failure(failure), code) << failure.status.value_or(0) << failure.transport;
  }
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::online
