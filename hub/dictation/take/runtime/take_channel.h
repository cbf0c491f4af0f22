#pragma once
// The take command channel: unbounded, many senders, one receiver. The channel is disconnected
// for the receiver once every sender is gone; a send after the receiver is gone drops the step.
// Senders are copyable and thread-safe; the receiver belongs to one thread.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "hub/dictation/take/runtime/take_step.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

namespace detail {
struct TakeChannelState;
}

class TakeSender {
 public:
  TakeSender(const TakeSender& other);
  TakeSender& operator=(const TakeSender& other);
  TakeSender(TakeSender&& other) noexcept;
  TakeSender& operator=(TakeSender&& other) noexcept;
  ~TakeSender();

  // False (step dropped) when the receiver is gone.
  bool send(TakeStep step) const;

 private:
  friend struct TakeChannel;
  explicit TakeSender(std::shared_ptr<detail::TakeChannelState> state);
  void release();
  std::shared_ptr<detail::TakeChannelState> state_;
};

struct Disconnected {};
struct TimedOut {};
using Received = std::variant<TakeStep, TimedOut, Disconnected>;

class TakeReceiver {
 public:
  TakeReceiver(TakeReceiver&&) noexcept = default;
  TakeReceiver& operator=(TakeReceiver&&) noexcept = default;
  ~TakeReceiver();

  // The next step; TimedOut when `deadline` (none: no deadline) passes first on `clock`;
  // Disconnected when the queue is empty and every sender is gone.
  Received receive(os::Clock& clock, std::optional<os::SteadyTime> deadline);

 private:
  friend struct TakeChannel;
  explicit TakeReceiver(std::shared_ptr<detail::TakeChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TakeChannelState> state_;
};

struct TakeChannel {
  TakeSender sender;
  TakeReceiver receiver;
  static TakeChannel create();
};

}  // namespace zuvo::hub::dictation::take
