#include "hub/dictation/history/history_channel.h"

#include <thread>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::history {
namespace {

using namespace std::chrono_literals;

TEST(HistoryChannel, DeliversInOrderAndClosesWhenSendersAreGone) {
  auto [tx, rx] = make_channel<int>();
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(tx.send(i));
  });
  for (int i = 0; i < 100; ++i) {
    auto got = rx.receive_until(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<int>(got));
    EXPECT_EQ(std::get<int>(got), i);
  }
  producer.join();
  EXPECT_TRUE(std::holds_alternative<Closed>(rx.receive_until(std::nullopt)));
}

TEST(HistoryChannel, TimesOutWhileSendersLiveAndGivesValuesBackWithoutReceiver) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_TRUE(std::holds_alternative<TimedOut>(rx.receive_until(std::chrono::steady_clock::now() + 10ms)));
  EXPECT_FALSE(rx.receive_for(1ms).has_value());
  { auto gone = std::move(rx); }
  auto back = tx.send(7);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, 7);
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
