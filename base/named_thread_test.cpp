#include "base/named_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zuvo::base {
namespace {

bool is_listed(const std::string& name) {
  auto all = named_threads();
  return std::any_of(all.begin(), all.end(), [&](const ThreadInfo& t) { return t.name == name; });
}

std::string kernel_name(std::int64_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TEST(NamedThread, KeepsTheFullNameWhileTheKernelGetsFifteenBytes) {
  const std::string name = "zuvo-dictation-take-\xC3\xA9-long";  // the cut falls inside no character
  std::latch running(1), release(1);
  std::promise<std::string> seen;
  auto t = NamedThread::spawn(name, [&] {
    seen.set_value(current_thread_name());
    running.count_down();
    release.wait();
  });
  ASSERT_TRUE(t) << t.error().message;
  running.wait();
  EXPECT_EQ(seen.get_future().get(), name);
  auto listed = named_threads();
  auto it = std::find_if(listed.begin(), listed.end(), [&](const ThreadInfo& i) { return i.name == name; });
  ASSERT_NE(it, listed.end());
  EXPECT_EQ(kernel_name(it->os_thread_id), "zuvo-dictation-");
  release.count_down();
  EXPECT_TRUE(t->join());
  EXPECT_FALSE(is_listed(name));
  EXPECT_FALSE(t->joinable());
}

TEST(NamedThread, KernelNameIsCutOnACharacterBoundary) {
  const std::string name = "meeting-live-x\xC3\xA9";  // the 15th byte opens the "é"
  std::latch running(1), release(1);
  std::int64_t tid = 0;
  auto t = NamedThread::spawn(name, [&] {
    running.count_down();
    release.wait();
  });
  ASSERT_TRUE(t);
  running.wait();
  for (const auto& info : named_threads()) {
    if (info.name == name) tid = info.os_thread_id;
  }
  EXPECT_EQ(kernel_name(tid), "meeting-live-x");
  release.count_down();
}

TEST(NamedThread, DestructorRequestsStopAndJoins) {
  std::atomic<bool> ended{false};
  std::latch started(1);
  {
    auto t = NamedThread::spawn("zuvo-test-stop", [&](std::stop_token stop) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      started.count_down();
      cv.wait(lock, stop, [] { return false; });
      ended = true;
    });
    ASSERT_TRUE(t);
    started.wait();
    EXPECT_TRUE(is_listed("zuvo-test-stop"));
    NamedThread moved = std::move(*t);
  }
  EXPECT_TRUE(ended);
  EXPECT_FALSE(is_listed("zuvo-test-stop"));
}

TEST(NamedThread, AnExceptionEndsTheThreadAndIsReportedByJoin) {
  auto t = NamedThread::spawn("zuvo-test-throws", [] { throw std::runtime_error("builder failed"); });
  ASSERT_TRUE(t);
  auto st = t->join();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "thread_failed");
  EXPECT_NE(st.error().message.find("builder failed"), std::string::npos);
  EXPECT_FALSE(is_listed("zuvo-test-throws"));
}

// Uses more stack than a default thread has (8 MiB on Linux), so it only passes with the option.
[[gnu::noinline]] int use_stack(std::size_t bytes) {
  char* buf = static_cast<char*>(__builtin_alloca(bytes));
  for (std::size_t i = 0; i < bytes; i += 4096) static_cast<volatile char*>(buf)[i] = 1;
  return static_cast<volatile char*>(buf)[bytes / 2];
}

TEST(NamedThread, HonoursALargeStackSize) {
  int result = 0;
  auto t = NamedThread::spawn("zuvo-test-stack", [&] { result = use_stack(24u << 20); },
                              ThreadOptions{.stack_size = 32u << 20});
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_TRUE(t->join());
  EXPECT_EQ(result, 1);
}

TEST(NamedThread, AStackThatCannotBeHadFailsToStart) {
  bool ran = false;
  auto t = NamedThread::spawn("zuvo-test-huge", [&] { ran = true; },
                              ThreadOptions{.stack_size = std::size_t{1} << 62});
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().code, "thread_start_failed");
  EXPECT_FALSE(ran);
  EXPECT_FALSE(is_listed("zuvo-test-huge"));
}

TEST(NamedThread, OtherThreadsCanBeNamedAndLeaveTheListingWhenTheyEnd) {
  std::latch named(1), release(1);
  std::thread other([&] {
    set_current_thread_name("zuvo-test-pool-worker");
    named.count_down();
    release.wait();
  });
  named.wait();
  EXPECT_TRUE(is_listed("zuvo-test-pool-worker"));
  release.count_down();
  other.join();
  EXPECT_FALSE(is_listed("zuvo-test-pool-worker"));
  EXPECT_FALSE(current_thread_name().empty());  // the kernel's name of the test's main thread
}

}  // namespace
}  // namespace zuvo::base
