#include "hub/dictation/take/runtime/take_channel.h"

#include <utility>

namespace zuvo::hub::dictation::take {

namespace detail {
struct TakeChannelState {
  std::mutex mu;
  std::deque<TakeStep> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  os::Wakeup wakeup;  // raised on every send and when the last sender goes
};
}  // namespace detail

TakeSender::TakeSender(std::shared_ptr<detail::TakeChannelState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mu);
  ++state_->senders;
}

TakeSender::TakeSender(const TakeSender& other) : TakeSender(other.state_) {}

TakeSender& TakeSender::operator=(const TakeSender& other) {
  if (this != &other) *this = TakeSender(other);
  return *this;
}

TakeSender::TakeSender(TakeSender&& other) noexcept : state_(std::move(other.state_)) {}

TakeSender& TakeSender::operator=(TakeSender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

TakeSender::~TakeSender() { release(); }

void TakeSender::release() {
  if (!state_) return;
  bool last = false;
  {
    std::lock_guard lock(state_->mu);
    last = --state_->senders == 0;
  }
  if (last) state_->wakeup.raise();
  state_.reset();
}

bool TakeSender::send(TakeStep step) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mu);
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(step));
  }
  state_->wakeup.raise();
  return true;
}

TakeReceiver::~TakeReceiver() {
  if (!state_) return;
  // Queued steps may hold take senders, whose release takes this lock: drop them after it.
  decltype(state_->queue) dropped;
  {
    std::lock_guard lock(state_->mu);
    state_->receiver_alive = false;
    dropped.swap(state_->queue);
  }
}

Received TakeReceiver::receive(os::Clock& clock, std::optional<os::SteadyTime> deadline) {
  for (;;) {
    {
      std::lock_guard lock(state_->mu);
      if (!state_->queue.empty()) {
        TakeStep step = std::move(state_->queue.front());
        state_->queue.pop_front();
        return step;
      }
      if (state_->senders == 0) return Disconnected{};
    }
    const auto until = deadline.value_or(os::SteadyTime::max());
    if (clock.wait_until(until, state_->wakeup) == os::WaitResult::reached) {
      std::lock_guard lock(state_->mu);
      if (!state_->queue.empty()) continue;
      if (state_->senders == 0) return Disconnected{};
      return TimedOut{};
    }
  }
}

TakeChannel TakeChannel::create() {
  auto state = std::make_shared<detail::TakeChannelState>();
  return TakeChannel{TakeSender(state), TakeReceiver(state)};
}

}  // namespace zuvo::hub::dictation::take
