#include "hub/dictation/input_threads/key_release_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "os/clock/manual_clock.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::input_threads {
namespace {

using std::chrono::milliseconds;
using insertion::DisturbingKeys;

class KeyReleaseWaitTest : public ::testing::Test {
 protected:
  // Runs the wait on another thread while this one moves the clock on in 10 ms
  // steps each time the wait parks.
  DisturbingKeys wait_with_ticking_clock(std::uint8_t policy, milliseconds maximum) {
    const os::SteadyTime since = clock.monotonic_now();
    auto result = std::async(std::launch::async, [&] {
      return wait_for_key_release(desktop.scripted_keyboard(), clock, mailbox, policy, maximum, since);
    });
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (clock.waiter_count() > 0) {
        clock.advance(milliseconds(10));
      } else {
        std::this_thread::yield();
      }
    }
    waited = clock.monotonic_now() - since;
    return result.get();
  }

  os::ScriptedDesktop desktop;
  os::ManualClock clock;
  ThreadMailbox mailbox;
  os::SteadyTime::duration waited{};
};

TEST_F(KeyReleaseWaitTest, AllowedModifiersDoNotBlock) {
  struct Case {
    std::uint16_t held;
    std::uint8_t policy;
    DisturbingKeys want;
  };
  const Case cases[] = {
      {os::vk::kRControl, 0, {}},
      {os::vk::kLShift, 1, {}},
      {os::vk::kLControl, 1, {}},
      {os::vk::kRShift, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    desktop.scripted_keyboard().press(c.held);
    EXPECT_EQ(wait_with_ticking_clock(c.policy, milliseconds(1500)), c.want);
    EXPECT_EQ(waited, os::SteadyTime::duration::zero());
    desktop.scripted_keyboard().release(c.held);
  }
}

TEST_F(KeyReleaseWaitTest, HeldKeysGiveUpAtTheLimit) {
  struct Case {
    std::uint16_t held;
    std::uint8_t policy;
    milliseconds maximum;
    DisturbingKeys want;
    milliseconds waited;  // at least
  };
  const Case cases[] = {
      {'A', 0, milliseconds(5000), {true, 0}, milliseconds(1500)},                 // capped at 1,500 ms
      {'A', 0, milliseconds(200), {true, 0}, milliseconds(200)},
      {os::vk::kLMenu, 1, milliseconds(200), {false, 1 << 4}, milliseconds(200)},  // Alt always blocks
      {os::vk::kRWin, 0, milliseconds(200), {false, 1 << 7}, milliseconds(200)},
      {os::vk::kLControl, 2, milliseconds(200), {false, 1 << 2}, milliseconds(200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    desktop.scripted_keyboard().press(c.held);
    EXPECT_EQ(wait_with_ticking_clock(c.policy, c.maximum), c.want);
    EXPECT_GE(waited, c.waited);  // the manual clock: it never gave up before the limit
    desktop.scripted_keyboard().release(c.held);
  }
}

TEST_F(KeyReleaseWaitTest, PumpsMessagesAndSeesTheRelease) {
  desktop.scripted_keyboard().press('B');
  // A message handled during the wait lets the key go.
  ASSERT_TRUE(mailbox.post({0x0305, 0, 0, [&] { desktop.scripted_keyboard().release('B'); }}));
  EXPECT_EQ(wait_with_ticking_clock(0, milliseconds(1500)), DisturbingKeys{});
  EXPECT_FALSE(desktop.scripted_keyboard().is_key_down('B'));
}

}  // namespace
}  // namespace zuvo::hub::dictation::input_threads
