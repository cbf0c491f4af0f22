#include "hub/platform/token_keeper/token_keeper.h"

#include <atomic>
#include <limits>

#include <gtest/gtest.h>

namespace zuvo::hub::platform {
namespace {

using namespace std::chrono_literals;

TEST(TokenKeeper, ANewKeeperTakesThePlaceOfThePreviousOne) {
  auto state = std::make_shared<DictationSocketState>();
  std::atomic<int> rounds{0};
  auto first = start_token_keeper(state, {.period = 5ms, .keep_token = [&](DictationSocketState&) { ++rounds; }});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->thread.name(), "zuvo-token-keeper");
  EXPECT_TRUE(state->is_current(first->cell));

  auto second = start_token_keeper(state, {.period = 1h, .keep_token = {}});
  ASSERT_TRUE(second);
  EXPECT_FALSE(state->is_current(first->cell));
  EXPECT_TRUE(state->is_current(second->cell));
  // The first keeper ends on its own once it notices; nobody asked it to stop.
  EXPECT_TRUE(first->thread.join());
  EXPECT_FALSE(first->cell->stopped());

  // The current keeper waits a whole period unless stopped.
  second->cell->stop();
  EXPECT_TRUE(second->thread.join());
}

TEST(TokenKeeper, DroppingTheHandleStopsTheKeeper) {
  auto state = std::make_shared<DictationSocketState>();
  {
    auto keeper = start_token_keeper(state, {.period = 1h, .keep_token = {}});
    ASSERT_TRUE(keeper);
  }  // the thread handle asks for a stop and joins
  EXPECT_TRUE(state->keeper.expired());
}

TEST(TokenKeeper, AThreadThatCannotStartLeavesNoCurrentKeeper) {
  auto state = std::make_shared<DictationSocketState>();
  auto previous = start_token_keeper(state, {.period = 1h, .keep_token = {}});
  ASSERT_TRUE(previous);
  auto failed = start_token_keeper(state, {.period = 1h, .keep_token = {}},
                                   base::ThreadOptions{.stack_size = std::numeric_limits<std::size_t>::max() / 2});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "thread_start_failed");
  // The previous keeper lost its place all the same; the new cell is gone.
  EXPECT_TRUE(state->keeper.expired());
  EXPECT_TRUE(previous->thread.join());
}

}  // namespace
}  // namespace zuvo::hub::platform
