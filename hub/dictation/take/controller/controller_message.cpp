#include "hub/dictation/take/controller/controller_message.h"

namespace zuvo::hub::dictation::take {

ControllerSender::ControllerSender(std::shared_ptr<detail::ControllerInboxState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mu);
  ++state_->senders;
}

ControllerSender::ControllerSender(const ControllerSender& other) : ControllerSender(other.state_) {}

ControllerSender& ControllerSender::operator=(const ControllerSender& other) {
  if (this != &other) {
    ControllerSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ControllerSender::ControllerSender(ControllerSender&& other) noexcept : state_(std::move(other.state_)) {}

ControllerSender& ControllerSender::operator=(ControllerSender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

ControllerSender::~ControllerSender() { release(); }

void ControllerSender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mu);
    --state_->senders;
  }
  state_->cv.notify_all();
  state_.reset();
}

bool ControllerSender::send(ControllerMessage message) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mu);
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(message));
  }
  state_->cv.notify_one();
  return true;
}

ControllerReceiver::~ControllerReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mu);
  state_->receiver_alive = false;
  state_->queue.clear();
}

std::optional<ControllerMessage> ControllerReceiver::receive() {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
  if (state_->queue.empty()) return std::nullopt;
  ControllerMessage message = std::move(state_->queue.front());
  state_->queue.pop_front();
  return message;
}

ControllerInbox ControllerInbox::create() {
  auto state = std::make_shared<detail::ControllerInboxState>();
  return ControllerInbox{ControllerSender(state), ControllerReceiver(state)};
}

}  // namespace zuvo::hub::dictation::take
