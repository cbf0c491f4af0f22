#pragma once
// An unbounded multi-producer, single-consumer queue: the History and spool channels and the
// one-shot reply channels of History's questions. A send fails (and gives the value back) once
// the receiver is gone; a receive reports "closed" once every sender is gone and the queue is
// empty. Senders are copyable and thread-safe; the receiver belongs to one thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace zuvo::hub::dictation::history {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { add(); }
  Sender(const Sender& other) : state_(other.state_) { add(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { drop(); }

  // Queues `value`; when the receiver is gone the value comes back untouched.
  std::optional<T> send(T value) const {
    if (!state_) return std::optional<T>(std::move(value));
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return std::optional<T>(std::move(value));
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return std::nullopt;
  }
  bool valid() const { return state_ != nullptr; }

 private:
  void add() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void drop() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->ready.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

struct Closed {};
struct TimedOut {};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Receiver() { close(); }

  using Received = std::variant<T, TimedOut, Closed>;

  // Waits until a value arrives, every sender is gone, or `deadline` passes (none: no limit).
  Received receive_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(state_->mutex);
    auto done = [&] { return !state_->queue.empty() || state_->senders == 0; };
    if (deadline) {
      if (!state_->ready.wait_until(lock, *deadline, done)) return TimedOut{};
    } else {
      state_->ready.wait(lock, done);
    }
    if (state_->queue.empty()) return Closed{};
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }
  // A value within `timeout`, or none on a time-out or a closed channel.
  std::optional<T> receive_for(std::chrono::steady_clock::duration timeout) {
    auto got = receive_until(std::chrono::steady_clock::now() + timeout);
    if (auto* value = std::get_if<T>(&got)) return std::move(*value);
    return std::nullopt;
  }

 private:
  void close() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->queue.clear();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace zuvo::hub::dictation::history
