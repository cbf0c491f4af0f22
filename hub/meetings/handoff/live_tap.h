#pragma once
// A live tap: a bounded channel (512 messages) that carries a copy of every chunk a track's writer
// hands to its capture journal, for a listener such as the near-live transcript. The writer sends
// without ever waiting; a full tap loses the chunk; dropping the receiving end detaches the tap.
// Both ends may be used from any thread; each end is moved, not shared.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace zuvo::hub::meetings::handoff {

inline constexpr std::size_t kLiveTapCapacity = 512;

struct LiveTapMessage {
  std::int64_t position_ms = 0;  // where the chunk's first frame lies on the capture clock
  std::string pcm;               // 16 kHz mono 16-bit little-endian samples
};

namespace detail {
struct TapChannel {
  std::mutex mu;
  std::condition_variable arrived;
  std::deque<LiveTapMessage> queue;
  std::size_t capacity = kLiveTapCapacity;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

enum class TapSend : std::uint8_t { sent, full, gone };

class LiveTapSender {
 public:
  LiveTapSender() = default;
  explicit LiveTapSender(std::shared_ptr<detail::TapChannel> channel) : channel_(std::move(channel)) {}
  LiveTapSender(LiveTapSender&&) noexcept = default;
  LiveTapSender& operator=(LiveTapSender&& other) noexcept {
    if (this != &other) {
      close();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  ~LiveTapSender() { close(); }

  // Never waits: sent, full (the message is dropped) or gone (the receiver was dropped).
  TapSend try_send(LiveTapMessage message) {
    if (!channel_) return TapSend::gone;
    {
      std::lock_guard lock(channel_->mu);
      if (channel_->receiver_gone) return TapSend::gone;
      if (channel_->queue.size() >= channel_->capacity) return TapSend::full;
      channel_->queue.push_back(std::move(message));
    }
    channel_->arrived.notify_one();
    return TapSend::sent;
  }

 private:
  void close() {
    if (!channel_) return;
    {
      std::lock_guard lock(channel_->mu);
      channel_->sender_gone = true;
    }
    channel_->arrived.notify_all();
    channel_.reset();
  }
  std::shared_ptr<detail::TapChannel> channel_;
};

class LiveTapReceiver {
 public:
  LiveTapReceiver() = default;
  explicit LiveTapReceiver(std::shared_ptr<detail::TapChannel> channel) : channel_(std::move(channel)) {}
  LiveTapReceiver(LiveTapReceiver&&) noexcept = default;
  LiveTapReceiver& operator=(LiveTapReceiver&& other) noexcept {
    if (this != &other) {
      close();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  ~LiveTapReceiver() { close(); }

  // The next message, waiting at most `timeout`; none on time-out or when the sender is gone
  // and nothing is left (see `finished`).
  std::optional<LiveTapMessage> receive_for(std::chrono::nanoseconds timeout) {
    if (!channel_) return std::nullopt;
    std::unique_lock lock(channel_->mu);
    channel_->arrived.wait_for(lock, timeout, [&] { return !channel_->queue.empty() || channel_->sender_gone; });
    if (channel_->queue.empty()) return std::nullopt;
    auto message = std::move(channel_->queue.front());
    channel_->queue.pop_front();
    return message;
  }
  std::optional<LiveTapMessage> try_receive() { return receive_for(std::chrono::nanoseconds(0)); }

  // The sender was dropped and every message was taken.
  bool finished() const {
    if (!channel_) return true;
    std::lock_guard lock(channel_->mu);
    return channel_->sender_gone && channel_->queue.empty();
  }

 private:
  void close() {
    if (!channel_) return;
    {
      std::lock_guard lock(channel_->mu);
      channel_->receiver_gone = true;
      channel_->queue.clear();
    }
    channel_.reset();
  }
  std::shared_ptr<detail::TapChannel> channel_;
};

// A new tap of 512 messages.
inline std::pair<LiveTapSender, LiveTapReceiver> make_live_tap(std::size_t capacity = kLiveTapCapacity) {
  auto channel = std::make_shared<detail::TapChannel>();
  channel->capacity = capacity;
  return {LiveTapSender(channel), LiveTapReceiver(channel)};
}

// The taps a recording start opened: one per track, "mic" first.
struct NamedLiveTap {
  std::string track;
  LiveTapReceiver receiver;
};

}  // namespace zuvo::hub::meetings::handoff
