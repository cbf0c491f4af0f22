#pragma once
// Test support for the realtime session's tests: an observer that records every input and
// passes it on, and waiting for a condition with a bound that only stops a hang.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dictation-runtime/dictation_socket_control/control_batch.h"

namespace zuvo::dictation_runtime::testing {

class RecordingObserver final : public ControlObserver {
 public:
  // `inner` answers each input; none answers nothing.
  explicit RecordingObserver(std::shared_ptr<ControlObserver> inner = nullptr) : inner_(std::move(inner)) {}

  ObserveAnswer observe(ControlEvent input) override {
    {
      std::lock_guard lock(mutex_);
      inputs_.push_back(input);
    }
    changed_.notify_all();
    return inner_ ? inner_->observe(std::move(input)) : ObserveAnswer{};
  }

  std::vector<ControlEvent> inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
  }
  // Waits until `seen` holds for the recorded inputs; false after the bound.
  bool wait_until(const std::function<bool(const std::vector<ControlEvent>&)>& seen,
                  std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return seen(inputs_); });
  }

 private:
  std::shared_ptr<ControlObserver> inner_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ControlEvent> inputs_;
};

// The result reported for effect `id`, when there is one.
inline const EffectResult* result_for(const std::vector<ControlEvent>& inputs, std::uint64_t id, bool final = true) {
  for (const ControlEvent& input : inputs) {
    const auto* r = std::get_if<event::EffectResult>(&input);
    if (r != nullptr && r->id == id && r->final == final) return &r->result;
  }
  return nullptr;
}

// Polls `condition` until it holds; false after the bound (which only stops a hang).
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace zuvo::dictation_runtime::testing
