#include "os/process/exit_signals.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace zuvo::os {
namespace {

TEST(ExitSignalWatchTest, SignalsReachTheCallbackOnAnOrdinaryThread) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> seen;
  {
    auto watch = ExitSignalWatch::start([&](int signal) {
      std::lock_guard lock(mu);
      seen.push_back(signal);
      cv.notify_all();
    });
    ASSERT_TRUE(watch) << watch.error().message;
    EXPECT_EQ(ExitSignalWatch::start([](int) {}).error().code, "busy");

    std::raise(SIGTERM);
    std::raise(SIGINT);
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
  }
  // The watch ended: a new one can start.
  EXPECT_TRUE(ExitSignalWatch::start([](int) {}));
}

}  // namespace
}  // namespace zuvo::os
