#include "desktop/dictation_socket/standby_slot.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "os/clock/manual_clock.h"

namespace zuvo::desktop::dictation_socket {
namespace {

using namespace std::chrono_literals;

const std::string kBinding = "https://speech.example";

class StandbySlotTest : public ::testing::Test {
 protected:
  bool store(std::string token, std::optional<std::chrono::nanoseconds> validity = std::nullopt,
             std::string binding = kBinding, StandbyTakeKey key = key_) {
    return store_standby(slot_, std::move(key), binding, base::SecretString(token), validity);
  }
  StandbyClaim claim(std::uint64_t minimum = 0, std::string binding = kBinding) {
    return claim_standby(slot_, key_, binding, minimum);
  }

  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  StandbySlot slot_{clock_};
  static inline const StandbyTakeKey key_{"account", "scope", {1, 2, 3}, 7};
};

TEST_F(StandbySlotTest, GenerationsNumberNewBindings) {
  EXPECT_EQ(current_standby_generation(slot_), std::nullopt) << "an empty slot has none, not 0";
  ASSERT_TRUE(store("tok-a"));
  EXPECT_EQ(current_standby_generation(slot_), 1u);
  ASSERT_TRUE(store("tok-b"));
  EXPECT_EQ(current_standby_generation(slot_), 2u);
  ASSERT_TRUE(store("tok-b"));
  EXPECT_EQ(current_standby_generation(slot_), 2u) << "the same binding keeps its generation";
  clear_standby(slot_);
  EXPECT_EQ(current_standby_generation(slot_), std::nullopt);
  ASSERT_TRUE(store("tok-c"));
  EXPECT_EQ(current_standby_generation(slot_), 1u);
}

TEST_F(StandbySlotTest, TokenRules) {
  struct Case {
    std::string token;
    bool taken;
  };
  const Case cases[] = {
      {std::string(16377, 't'), true}, {std::string(16378, 't'), false}, {"a\tb", true},
      {"a\nb", false},                 {"a\rb", false},                   {std::string("a\0b", 3), false},
      {"", false},                     {" \t ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(store(c.token), c.taken) << c.token.size();
  EXPECT_FALSE(store("tok", std::nullopt, "")) << "an empty binding text is refused";
}

TEST_F(StandbySlotTest, DeadlinesAndClaims) {
  ASSERT_TRUE(store("tok", 10s));
  EXPECT_TRUE(standby_matches(slot_, key_, kBinding));
  auto first = claim();
  ASSERT_EQ(first.outcome, StandbyClaim::Outcome::claimed_with_deadline);
  EXPECT_DOUBLE_EQ(first.seconds_left, 10.0);
  EXPECT_EQ(first.token.view(), "tok");
  EXPECT_EQ(first.binding, kBinding);
  EXPECT_EQ(first.take_key, key_);
  EXPECT_EQ(first.generation, 1u);
  ASSERT_TRUE(slot_.last_hand_out());
  EXPECT_EQ(slot_.last_hand_out()->generation, 1u);

  clock_->advance(4s);
  EXPECT_EQ(claim().outcome, StandbyClaim::Outcome::claimed_with_deadline) << "a claim leaves the binding";
  ASSERT_TRUE(store("tok"));
  clock_->advance(5999ms);
  EXPECT_TRUE(standby_matches(slot_, key_, kBinding)) << "storing again without validity keeps the deadline";
  clock_->advance(1ms);
  EXPECT_FALSE(standby_matches(slot_, key_, kBinding));
  EXPECT_EQ(claim().outcome, StandbyClaim::Outcome::refused) << "at the deadline";
  EXPECT_EQ(current_standby_generation(slot_), 1u) << "a passed deadline does not empty the slot";

  ASSERT_TRUE(store("tok", 30s));
  EXPECT_EQ(claim().seconds_left, 30.0) << "a new validity replaces the deadline";
}

TEST_F(StandbySlotTest, ClaimsWithoutADeadline) {
  ASSERT_TRUE(store("tok"));
  clock_->advance(24h);
  EXPECT_EQ(claim().outcome, StandbyClaim::Outcome::claimed);
}

TEST_F(StandbySlotTest, RefusedClaimsAreCounted) {
  EXPECT_EQ(claim().outcome, StandbyClaim::Outcome::refused) << "empty slot";
  ASSERT_TRUE(store("tok"));
  StandbyTakeKey other = key_;
  other.generation = 8;
  const auto refused = claim_standby(slot_, other, kBinding, 0);
  EXPECT_EQ(refused.outcome, StandbyClaim::Outcome::refused);
  EXPECT_TRUE(refused.token.empty());
  EXPECT_EQ(claim(0, "https://other.example").outcome, StandbyClaim::Outcome::refused);
  EXPECT_EQ(claim(2).outcome, StandbyClaim::Outcome::refused) << "minimum one above the slot's generation";
  EXPECT_EQ(claim(1).outcome, StandbyClaim::Outcome::claimed);
  EXPECT_EQ(slot_.refusals(), 4u);
  EXPECT_FALSE(standby_matches(slot_, other, kBinding));
}

TEST_F(StandbySlotTest, TokenLifetimeComesFromItsExpiry) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_->wall_now().time_since_epoch()).count();
  const std::string payload = R"({"exp":)" + std::to_string(now + 300) + "}";
  const std::string token =
      "h." + base::base64_encode(payload, base::Base64Alphabet::url_safe, false) + ".sig";
  ASSERT_TRUE(store(token));
  EXPECT_EQ(slot_.token_seconds_left(), 300.0);
  clock_->advance(100s);
  ASSERT_TRUE(store(token));
  EXPECT_EQ(slot_.token_seconds_left(), 300.0) << "the same binding keeps its token lifetime";
  ASSERT_TRUE(store("opaque"));
  EXPECT_EQ(slot_.token_seconds_left(), std::nullopt);
}

TEST_F(StandbySlotTest, WakingTheOwnerMarksTheSlotWanted) {
  int woken = 0;
  wake_standby_owner(slot_);
  EXPECT_TRUE(slot_.wanted()) << "wanted even without a waker";
  slot_.set_waker([&] {
    // Called outside the slot's locks: the owner may store from inside its waker.
    EXPECT_TRUE(store("tok"));
    ++woken;
  });
  wake_standby_owner(slot_);
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(current_standby_generation(slot_), 1u);
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
