#pragma once
// Test support: an App whose loop runs on a thread of its own, and a recorder
// of callbacks that tests wait on.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/shell/app_builder.h"

namespace zuvo::hub::shell {

// Values that callbacks record from any thread; wait_for_count blocks until enough arrived.
template <class T>
class Recorder {
 public:
  void add(T value) {
    std::lock_guard lock(mu_);
    values_.push_back(std::move(value));
    cv_.notify_all();
  }
  std::vector<T> values() const {
    std::lock_guard lock(mu_);
    return values_;
  }
  bool wait_for_count(std::size_t n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return values_.size() >= n; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<T> values_;
};

// Runs the loop of a built App on its own thread (the test's "main thread").
class LoopThread {
 public:
  explicit LoopThread(App app, std::function<void(App&, RunEvent&)> on_run_event = {})
      : app_(app), result_(std::async(std::launch::async, [app, on_run_event]() mutable {
          return app.run(on_run_event);
        })) {}
  ~LoopThread() {
    if (result_.valid()) {
      app_.exit(0);
      result_.wait();
    }
  }
  // Waits until every job queued so far has run on the loop.
  void drain() {
    std::promise<void> done;
    auto future = done.get_future();
    if (app_.run_on_main_thread([&done] { done.set_value(); })) {
      ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
  }
  // The loop's exit code once it has ended.
  std::optional<int> wait_exit() {
    if (result_.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
    return result_.get();
  }

 private:
  App app_;
  std::future<int> result_;
};

inline AppConfig test_config(std::vector<WindowConfig> windows = {}) {
  return AppConfig{{"com.zuvo.shelltest", "Zuvo", "0.0.1"}, std::move(windows), {1920, 1080}};
}

inline WindowConfig window_named(std::string label) {
  WindowConfig config;
  config.label = std::move(label);
  return config;
}

}  // namespace zuvo::hub::shell
