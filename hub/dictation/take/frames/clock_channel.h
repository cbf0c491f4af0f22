#pragma once
// A small channel whose receiver waits on an os::Clock, so that the take microphone's watch
// threads can be driven by a manual clock in tests. Many senders, one receiver; the channel is
// closed for the receiver once every sender is gone. Senders are copyable and thread-safe; a
// send after the receiver is gone is dropped. The receiver belongs to one thread.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

namespace detail {
template <class T>
struct ClockChannelState {
  std::mutex mu;  // guards queue, senders and receiver_alive
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  os::Wakeup wakeup;
};
}  // namespace detail

template <class T>
class ClockReceiver;

template <class T>
class ClockSender {
 public:
  ClockSender(const ClockSender& other) : state_(other.state_) { add(); }
  ClockSender& operator=(const ClockSender& other) {
    if (this != &other) {
      release();
      state_ = other.state_;
      add();
    }
    return *this;
  }
  ClockSender(ClockSender&& other) noexcept : state_(std::move(other.state_)) {}
  ClockSender& operator=(ClockSender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~ClockSender() { release(); }

  // False (value dropped) when the receiver is gone.
  bool send(T value) const {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mu);
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->wakeup.raise();
    return true;
  }

 private:
  template <class U>
  friend std::pair<ClockSender<U>, ClockReceiver<U>> clock_channel();
  explicit ClockSender(std::shared_ptr<detail::ClockChannelState<T>> state) : state_(std::move(state)) { add(); }
  void add() {
    if (!state_) return;
    std::lock_guard lock(state_->mu);
    ++state_->senders;
  }
  void release() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mu);
      last = --state_->senders == 0;
    }
    if (last) state_->wakeup.raise();
    state_.reset();
  }
  std::shared_ptr<detail::ClockChannelState<T>> state_;
};

struct ChannelTimedOut {};
struct ChannelClosed {};  // every sender gone, or the waiting thread was asked to stop

template <class T>
class ClockReceiver {
 public:
  ClockReceiver(ClockReceiver&&) noexcept = default;
  ClockReceiver& operator=(ClockReceiver&&) noexcept = default;
  ~ClockReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mu);
    state_->receiver_alive = false;
    state_->queue.clear();
  }

  // The next value; ChannelTimedOut once `deadline` passes on `clock` with nothing queued;
  // ChannelClosed when nothing is queued and every sender is gone, or `stop` is requested.
  std::variant<T, ChannelTimedOut, ChannelClosed> receive_until(os::Clock& clock, os::SteadyTime deadline,
                                                                std::stop_token stop = {}) {
    std::stop_callback wake_on_stop(stop, [state = state_] { state->wakeup.raise(); });
    for (;;) {
      if (auto ready = take_ready()) return std::move(*ready);
      if (stop.stop_requested()) return ChannelClosed{};
      if (clock.wait_until(deadline, state_->wakeup) == os::WaitResult::reached) {
        if (auto ready = take_ready()) return std::move(*ready);
        return ChannelTimedOut{};
      }
    }
  }

  // A queued value, if any, without waiting.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mu);
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

 private:
  template <class U>
  friend std::pair<ClockSender<U>, ClockReceiver<U>> clock_channel();
  explicit ClockReceiver(std::shared_ptr<detail::ClockChannelState<T>> state) : state_(std::move(state)) {}

  std::optional<std::variant<T, ChannelTimedOut, ChannelClosed>> take_ready() {
    std::lock_guard lock(state_->mu);
    if (!state_->queue.empty()) {
      T value = std::move(state_->queue.front());
      state_->queue.pop_front();
      return std::variant<T, ChannelTimedOut, ChannelClosed>(std::move(value));
    }
    if (state_->senders == 0) return std::variant<T, ChannelTimedOut, ChannelClosed>(ChannelClosed{});
    return std::nullopt;
  }

  std::shared_ptr<detail::ClockChannelState<T>> state_;
};

template <class T>
std::pair<ClockSender<T>, ClockReceiver<T>> clock_channel() {
  auto state = std::make_shared<detail::ClockChannelState<T>>();
  return {ClockSender<T>(state), ClockReceiver<T>(state)};
}

}  // namespace zuvo::hub::dictation::take
