#include "stt-core/engine/async_op.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace zuvo::stt_core::engine {
namespace {

// Pending on its first poll; a worker thread finishes the work and wakes the poller.
class WokenFromElsewhere final : public EngineOp<int> {
 public:
  explicit WokenFromElsewhere(int* polls) : polls_(polls) {}
  ~WokenFromElsewhere() override {
    if (worker_.joinable()) worker_.join();
  }
  std::optional<int> poll(const Waker& waker) override {
    ++*polls_;
    if (done_.load()) return 42;
    if (!worker_.joinable()) {
      worker_ = std::thread([this, waker] {
        done_.store(true);
        waker.wake();
      });
    }
    return std::nullopt;
  }

 private:
  int* polls_;
  std::atomic<bool> done_{false};
  std::thread worker_;
};

TEST(DriveToCompletion, ParksUntilWokenFromAnotherThread) {
  int polls = 0;
  EXPECT_EQ(drive_to_completion<int>(std::make_unique<WokenFromElsewhere>(&polls)), 42);
  EXPECT_EQ(polls, 2);
}

TEST(DriveToCompletion, DeferredWorkRunsOnThePollingThread) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  auto op = deferred<int>([&] {
    ran_on = std::this_thread::get_id();
    return 7;
  });
  EXPECT_EQ(ran_on, std::thread::id());  // nothing runs before the poll
  EXPECT_EQ(drive_to_completion(std::move(op)), 7);
  EXPECT_EQ(ran_on, caller);
}

TEST(Parker, AWakeBeforeTheParkIsKept) {
  Parker parker;
  waker_for(parker).wake();
  parker.park();  // returns at once
  SUCCEED();
}

TEST(Parker, AWakerOutlivesItsParker) {
  std::optional<Waker> waker;
  {
    Parker parker;
    waker.emplace(waker_for(parker));
  }
  waker->wake();
  SUCCEED();
}

}  // namespace
}  // namespace zuvo::stt_core::engine
