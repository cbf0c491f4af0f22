#include "hub/dictation/local_speech/reply_channel.h"

namespace zuvo::hub::dictation::local_speech {

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

ReplySender::~ReplySender() { release(); }

void ReplySender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mu);
    state_->sender_alive = false;
  }
  state_->ready.notify_all();
  state_.reset();
}

bool ReplySender::send(std::string reply) {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mu);
    if (!state_->receiver_alive) return false;
    state_->replies.push_back(std::move(reply));
  }
  state_->ready.notify_all();
  return true;
}

ReplyReceiver& ReplyReceiver::operator=(ReplyReceiver&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

ReplyReceiver::~ReplyReceiver() { release(); }

void ReplyReceiver::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mu);
    state_->receiver_alive = false;
    state_->replies.clear();
  }
  state_.reset();
}

ReplyReceived ReplyReceiver::receive_for(std::chrono::nanoseconds timeout) {
  if (!state_) return ReplyChannelClosed{};
  std::unique_lock lock(state_->mu);
  const bool woke = state_->ready.wait_for(lock, timeout, [&] { return !state_->replies.empty() || !state_->sender_alive; });
  if (!state_->replies.empty()) {
    std::string reply = std::move(state_->replies.front());
    state_->replies.pop_front();
    return reply;
  }
  if (!woke) return ReplyTimedOut{};
  return ReplyChannelClosed{};
}

std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto state = std::make_shared<detail::ReplyChannelState>();
  return {ReplySender(state), ReplyReceiver(state)};
}

}  // namespace zuvo::hub::dictation::local_speech
