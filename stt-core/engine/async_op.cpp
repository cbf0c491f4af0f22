#include "stt-core/engine/async_op.h"

#include <condition_variable>
#include <mutex>

namespace zuvo::stt_core::engine {

struct Parker::State {
  std::mutex mu;
  std::condition_variable cv;
  bool notified = false;
};

Parker::Parker() : state_(std::make_shared<State>()) {}
Parker::~Parker() = default;

void Parker::park() {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->notified; });
  state_->notified = false;
}

void Parker::unpark() {
  {
    std::lock_guard lock(state_->mu);
    state_->notified = true;
  }
  state_->cv.notify_one();
}

Waker waker_for(const Parker& parker) {
  // The waker shares the state, so a late wake from another thread touches live memory.
  return Waker([state = parker.state_] {
    {
      std::lock_guard lock(state->mu);
      state->notified = true;
    }
    state->cv.notify_one();
  });
}

}  // namespace zuvo::stt_core::engine
