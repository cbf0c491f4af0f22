#pragma once
// The channel from a worker's output reader to the one caller waiting for a reply: one sender,
// one receiver. Dropping the sender closes the channel for the receiver once the queued replies
// are taken; dropping the receiver makes every later send fail. Both ends are thread-safe.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace zuvo::hub::dictation::local_speech {

namespace detail {
struct ReplyChannelState {
  std::mutex mu;  // guards everything below
  std::condition_variable ready;
  std::deque<std::string> replies;
  bool sender_alive = true;
  bool receiver_alive = true;
};
}  // namespace detail

class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplyChannelState> state) : state_(std::move(state)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) noexcept;
  ~ReplySender();

  // False (the reply dropped) when the receiver is gone.
  bool send(std::string reply);

 private:
  void release();
  std::shared_ptr<detail::ReplyChannelState> state_;
};

struct ReplyTimedOut {};
struct ReplyChannelClosed {};
using ReplyReceived = std::variant<std::string, ReplyTimedOut, ReplyChannelClosed>;

class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplyChannelState> state) : state_(std::move(state)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept;
  ~ReplyReceiver();

  // The next reply, waiting at most `timeout`; closed at once when no reply is queued and the
  // sender is gone.
  ReplyReceived receive_for(std::chrono::nanoseconds timeout);

 private:
  void release();
  std::shared_ptr<detail::ReplyChannelState> state_;
};

std::pair<ReplySender, ReplyReceiver> make_reply_channel();

}  // namespace zuvo::hub::dictation::local_speech
