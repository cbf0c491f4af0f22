#include "dictation-runtime/lib/invocation.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace zuvo::dictation_runtime {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

constexpr auto kBound = 20s;  // only bounds a hang

using Got = std::expected<Reply<int>, RecvError>;
const std::expected<bool, RuntimeError> kDrained{true};
const std::expected<bool, RuntimeError> kNotDrained{false};
Got got_closed() { return Got(std::in_place, std::unexpected(RuntimeError::Closed)); }

// Marks, from the runtime thread, that a future started and how it ended.
struct Trace {
  std::atomic<bool> polled{false};
  std::atomic<bool> unwound{false};
};

// Waits on a timer that never fires by itself: only a cancellation ends it.
asio::awaitable<int> wait_forever(std::shared_ptr<Trace> trace) {
  trace->polled = true;
  trace->polled.notify_all();
  struct Unwind {
    Trace* t;
    ~Unwind() { t->unwound = true; }
  } unwind{trace.get()};
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(24));
  co_await timer.async_wait(asio::use_awaitable);
  co_return 1;
}

asio::awaitable<int> answer(int n) { co_return n * 2; }

class Invocations : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = start_dictation_runtime(4);
    ASSERT_TRUE(started.has_value());
    runtime.emplace(std::move(*started));
  }
  InvocationHandle make_invocation() {
    auto h = register_invocation(*runtime);
    EXPECT_TRUE(h.has_value());
    return std::move(*h);
  }
  std::optional<DictationRuntime> runtime;
};

TEST_F(Invocations, SubmittedFutureRepliesWithItsOutput) {
  auto h = make_invocation();
  auto reply = submit_invocation(h, answer(21));
  ASSERT_TRUE(reply.has_value());
  auto got = reply->recv_for(kBound);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Reply<int>(42));
  auto none = submit_invocation(h, []() -> asio::awaitable<void> { co_return; }());
  ASSERT_TRUE(none.has_value());
  auto done = none->recv_for(kBound);
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(done->has_value());
  EXPECT_TRUE(invocation_is_live(h));
}

TEST_F(Invocations, RegistryHoldsAtMost256Invocations) {
  std::vector<InvocationHandle> held;
  for (int i = 0; i < 256; ++i) held.push_back(make_invocation());
  auto over = register_invocation(*runtime);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), RuntimeError::Full);
  // Cancelling one with nothing running removes its entry at once.
  cancel_invocation(held.front());
  EXPECT_TRUE(register_invocation(*runtime).has_value());
}

TEST_F(Invocations, CancelledHandleRefusesWorkUnpolled) {
  auto h = make_invocation();
  cancel_invocation(h);
  EXPECT_FALSE(invocation_is_live(h));
  auto trace = std::make_shared<Trace>();
  auto reply = submit_invocation(h, wait_forever(trace));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), RuntimeError::Closed);
  EXPECT_FALSE(trace->polled);
  EXPECT_EQ(cancel_and_wait(h, 0ms), kDrained);
}

TEST_F(Invocations, CancelStopsAWaitingFutureAndDrains) {
  auto h = make_invocation();
  auto trace = std::make_shared<Trace>();
  auto reply = submit_invocation(h, wait_forever(trace));
  ASSERT_TRUE(reply.has_value());
  trace->polled.wait(false);
  // Nothing has finished: zero time answers false at once, after cancelling.
  EXPECT_EQ(cancel_and_wait(h, 0ms), kNotDrained);
  EXPECT_EQ(cancel_and_wait(h, kBound), kDrained);
  auto got = reply->recv_for(kBound);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Reply<int>(std::unexpected(RuntimeError::Closed)));
  EXPECT_TRUE(trace->unwound);
}

TEST_F(Invocations, RunningLimitIsTheCapacity) {
  std::vector<InvocationHandle> handles;
  std::vector<ReplyReceiver<int>> replies;
  for (int i = 0; i < 4; ++i) {
    handles.push_back(make_invocation());
    auto reply = submit_invocation(handles.back(), wait_forever(std::make_shared<Trace>()));
    ASSERT_TRUE(reply.has_value());
    replies.push_back(std::move(*reply));
  }
  auto extra = make_invocation();
  auto refused = submit_invocation(extra, answer(1));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), RuntimeError::Full);
  // Once one finishes and is released, the next is taken.
  ASSERT_EQ(cancel_and_wait(handles.front(), kBound), kDrained);
  auto taken = submit_invocation(extra, answer(5));
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->recv_for(kBound), Got(10));
}

TEST_F(Invocations, DroppingTheHandleCancels) {
  auto trace = std::make_shared<Trace>();
  std::optional<ReplyReceiver<int>> reply;
  {
    auto h = make_invocation();
    auto r = submit_invocation(h, wait_forever(trace));
    ASSERT_TRUE(r.has_value());
    reply.emplace(std::move(*r));
  }
  EXPECT_EQ(reply->recv_for(kBound), got_closed());
}

TEST_F(Invocations, DroppedReceiverDiscardsTheOutcomeOnly) {
  auto h = make_invocation();
  auto trace = std::make_shared<Trace>();
  {
    auto reply = submit_invocation(h, wait_forever(trace));
    ASSERT_TRUE(reply.has_value());
  }
  EXPECT_TRUE(invocation_is_live(h));
  EXPECT_EQ(cancel_and_wait(h, kBound), kDrained);
}

TEST_F(Invocations, FailingFutureClosesItsReplyWithoutMessage) {
  auto h = make_invocation();
  auto reply = submit_invocation(h, []() -> asio::awaitable<int> {
    throw std::runtime_error("broken");
    co_return 0;
  }());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->recv_for(kBound), Got(std::unexpected(RecvError::Disconnected)));
  // The runtime keeps working.
  auto next = submit_invocation(h, answer(3));
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->recv_for(kBound), Got(6));
}

TEST_F(Invocations, ManyThreadsSubmitAndWait) {
  constexpr int kThreads = 6;
  constexpr int kEach = 40;
  std::atomic<int> good{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        auto h = register_invocation(*runtime);
        if (!h) return;
        for (int i = 0; i < kEach; ++i) {
          // The running limit is shared: a Full answer is retried, never waited for inside.
          std::expected<ReplyReceiver<int>, RuntimeError> reply = std::unexpected(RuntimeError::Full);
          while (!reply && reply.error() == RuntimeError::Full) {
            reply = submit_invocation(*h, answer(t * 1000 + i));
            if (!reply) std::this_thread::yield();
          }
          if (!reply) return;
          auto got = reply->recv_for(kBound);
          if (got && *got == Reply<int>((t * 1000 + i) * 2)) ++good;
        }
        if (cancel_and_wait(*h, kBound) != kDrained) good -= 1000;
      });
    }
  }
  EXPECT_EQ(good.load(), kThreads * kEach);
}

}  // namespace
}  // namespace zuvo::dictation_runtime
