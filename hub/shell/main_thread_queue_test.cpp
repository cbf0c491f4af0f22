#include "hub/shell/main_thread_queue.h"

#include <memory>

#include <gtest/gtest.h>

namespace zuvo::hub::shell {
namespace {

TEST(MainThreadQueueTest, ClosingDropsQueuedJobsAndRefusesNewOnes) {
  MainThreadQueue queue;
  auto held = std::make_shared<int>(0);
  int ran = 0;
  ASSERT_TRUE(queue.push([&ran] { ++ran; }));
  ASSERT_TRUE(queue.push([held] {}));
  auto job = queue.pop();
  ASSERT_TRUE(job);
  (*job)();
  EXPECT_EQ(ran, 1);

  queue.close();
  EXPECT_EQ(held.use_count(), 1) << "the queued job was released";
  EXPECT_FALSE(queue.push([held] {}));
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_FALSE(queue.pop());
}

}  // namespace
}  // namespace zuvo::hub::shell
