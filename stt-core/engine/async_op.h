#pragma once
// Asynchronous engine operations without a runtime: an operation is polled with a waker and
// makes progress when woken. `drive_to_completion` runs one to its end on the calling thread,
// parking it between wake-ups. A waker may be woken from any thread, any number of times.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zuvo::stt_core::engine {

class Waker {
 public:
  explicit Waker(std::function<void()> wake) : wake_(std::move(wake)) {}
  void wake() const { wake_(); }

 private:
  std::function<void()> wake_;
};

template <class T>
class EngineOp {
 public:
  virtual ~EngineOp() = default;
  // The outcome once finished; none while not finished, after arranging for `waker` to be woken
  // when progress can be made. Not polled again after it gave an outcome.
  virtual std::optional<T> poll(const Waker& waker) = 0;
};

template <class T>
using EngineFuture = std::unique_ptr<EngineOp<T>>;

// An operation whose work runs on its first poll, on the polling thread.
template <class T>
class DeferredOp final : public EngineOp<T> {
 public:
  explicit DeferredOp(std::function<T()> work) : work_(std::move(work)) {}
  std::optional<T> poll(const Waker&) override { return work_(); }

 private:
  std::function<T()> work_;
};

template <class T>
EngineFuture<T> deferred(std::function<T()> work) {
  return std::make_unique<DeferredOp<T>>(std::move(work));
}

// Parks the calling thread until woken; a wake before the park is kept, not lost.
class Parker {
 public:
  Parker();
  ~Parker();
  Parker(const Parker&) = delete;
  Parker& operator=(const Parker&) = delete;
  void park();
  void unpark();

 private:
  struct State;
  std::shared_ptr<State> state_;
  friend Waker waker_for(const Parker& parker);
};

// A waker that unparks `parker`; it stays safe to call after the parker is gone.
Waker waker_for(const Parker& parker);

// Polls `op` until it finishes, on the calling thread; no time limit.
template <class T>
T drive_to_completion(EngineFuture<T> op) {
  Parker parker;
  const Waker waker = waker_for(parker);
  for (;;) {
    if (auto outcome = op->poll(waker)) return std::move(*outcome);
    parker.park();
  }
}

}  // namespace zuvo::stt_core::engine
