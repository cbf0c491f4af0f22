#include "dictation-runtime/lib/dictation_runtime.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "dictation-runtime/lib/invocation.h"

namespace zuvo::dictation_runtime {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

constexpr auto kBound = 20s;  // only bounds a hang; no test waits this long when it passes

template <class T>
T run_on(const DictationRuntime& runtime, asio::awaitable<T> future) {
  auto invocation = register_invocation(runtime);
  EXPECT_TRUE(invocation.has_value());
  auto reply = submit_invocation(*invocation, std::move(future));
  EXPECT_TRUE(reply.has_value());
  auto got = reply->recv_for(kBound);
  EXPECT_TRUE(got.has_value());
  EXPECT_TRUE(got->has_value());
  return std::move(**got);
}

TEST(DictationRuntime, CapacityZeroIsFull) {
  auto started = start_dictation_runtime(0);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), RuntimeError::Full);
}

TEST(DictationRuntime, ErrorNamesAreTheVariantNames) {
  EXPECT_EQ(runtime_error_name(RuntimeError::Closed), "Closed");
  EXPECT_EQ(runtime_error_name(RuntimeError::Full), "Full");
  EXPECT_EQ(runtime_error_name(RuntimeError::Busy), "Busy");
  EXPECT_EQ(runtime_error_name(RuntimeError::Reentrant), "Reentrant");
  EXPECT_EQ(runtime_error_name(RuntimeError::WorkerFailed), "WorkerFailed");
}

TEST(DictationRuntime, WorkRunsOnItsOwnNamedThread) {
  auto runtime = start_dictation_runtime(4);
  ASSERT_TRUE(runtime.has_value());
  EXPECT_FALSE(on_runtime_thread());
  EXPECT_TRUE(ensure_off_runtime_thread().has_value());
  auto seen = run_on(*runtime, []() -> asio::awaitable<std::pair<std::string, bool>> {
    co_return std::pair{base::current_thread_name(), on_runtime_thread()};
  }());
  EXPECT_EQ(seen.first, "zuvo-desktop");
  EXPECT_TRUE(seen.second);
}

TEST(DictationRuntime, BlockingCallsOnTheRuntimeThreadAnswerReentrant) {
  auto runtime = start_dictation_runtime(4);
  ASSERT_TRUE(runtime.has_value());
  auto other = register_invocation(*runtime);
  ASSERT_TRUE(other.has_value());
  const InvocationHandle* other_ptr = &*other;
  const DictationRuntime* runtime_ptr = &*runtime;
  auto errors = run_on(*runtime, [](const DictationRuntime* rt, const InvocationHandle* h)
                                     -> asio::awaitable<std::vector<RuntimeError>> {
    std::vector<RuntimeError> out;
    out.push_back(start_dictation_runtime(1).error());
    out.push_back(shared_dictation_runtime().error());
    out.push_back(ensure_off_runtime_thread().error());
    out.push_back(register_invocation(*rt).error());
    out.push_back(submit_invocation(*h, []() -> asio::awaitable<void> { co_return; }()).error());
    out.push_back(cancel_and_wait(*h, 0ms).error());
    co_return out;
  }(runtime_ptr, other_ptr));
  EXPECT_EQ(errors, std::vector<RuntimeError>(6, RuntimeError::Reentrant));
  // The refused cancel_and_wait cancelled nothing.
  EXPECT_TRUE(invocation_is_live(*other));
}

TEST(DictationRuntime, JobsOfOneCallerRunInOrderOnOneThread) {
  auto runtime = start_dictation_runtime(16);
  ASSERT_TRUE(runtime.has_value());
  auto invocation = register_invocation(*runtime);
  ASSERT_TRUE(invocation.has_value());
  auto order = std::make_shared<std::vector<int>>();  // touched on the runtime thread only
  std::vector<ReplyReceiver<std::thread::id>> replies;
  for (int i = 0; i < 12; ++i) {
    auto reply = submit_invocation(*invocation, [](std::shared_ptr<std::vector<int>> o, int n)
                                                    -> asio::awaitable<std::thread::id> {
      o->push_back(n);
      co_return std::this_thread::get_id();
    }(order, i));
    ASSERT_TRUE(reply.has_value());
    replies.push_back(std::move(*reply));
  }
  std::vector<std::thread::id> threads;
  for (auto& reply : replies) {
    auto got = reply.recv_for(kBound);
    ASSERT_TRUE(got.has_value() && got->has_value());
    threads.push_back(**got);
  }
  EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  for (const auto& id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(DictationRuntime, SharedRuntimeIsStartedOnceForConcurrentCallers) {
  std::vector<std::expected<DictationRuntime, RuntimeError>> got(8, std::unexpected(RuntimeError::Busy));
  {
    std::vector<std::jthread> callers;
    for (std::size_t i = 0; i < got.size(); ++i) callers.emplace_back([&, i] { got[i] = shared_dictation_runtime(); });
  }
  for (const auto& g : got) {
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(*g, *got.front());
  }
  EXPECT_EQ(got.front()->capacity(), 64u);
  auto later = shared_dictation_runtime();
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(*later, *got.front());
}

TEST(DictationRuntime, LastHandleEndsTheThreadOnceItsTasksFinish) {
  auto started = start_dictation_runtime(2);
  ASSERT_TRUE(started.has_value());
  std::optional<DictationRuntime> runtime(std::move(*started));
  RuntimeEndWatch watch(*runtime);
  // An invocation leaves a task behind that waits on a timer far in the future.
  auto timer = run_on(*runtime, []() -> asio::awaitable<std::shared_ptr<asio::steady_timer>> {
    auto ex = co_await asio::this_coro::executor;
    auto t = std::make_shared<asio::steady_timer>(ex, std::chrono::hours(1));
    asio::co_spawn(
        ex,
        [](std::shared_ptr<asio::steady_timer> t) -> asio::awaitable<void> {
          boost::system::error_code ec;
          co_await t->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }(t),
        asio::detached);
    co_return t;
  }());
  runtime.reset();
  EXPECT_FALSE(watch.ended());
  // The task finishes; only then does the thread end.
  // The timer belongs to the runtime's thread: it is handed back there, never kept here.
  auto ex = timer->get_executor();
  asio::post(ex, [t = std::move(timer)] { t->cancel(); });
  EXPECT_TRUE(watch.wait_for(kBound));
}

TEST(DictationRuntime, IdleRuntimeEndsWhenTheLastCopyGoes) {
  auto started = start_dictation_runtime(1);
  ASSERT_TRUE(started.has_value());
  std::optional<DictationRuntime> runtime(std::move(*started));
  RuntimeEndWatch watch(*runtime);
  auto copy = *runtime;
  runtime.reset();
  EXPECT_FALSE(watch.ended());
  {
    auto invocation = register_invocation(copy);
    ASSERT_TRUE(invocation.has_value());
  }
  { auto gone = std::move(copy); }
  EXPECT_TRUE(watch.wait_for(kBound));
}

}  // namespace
}  // namespace zuvo::dictation_runtime
