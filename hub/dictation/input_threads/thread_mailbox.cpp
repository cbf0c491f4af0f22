#include "hub/dictation/input_threads/thread_mailbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace zuvo::hub::dictation::input_threads {

std::uint32_t next_thread_id() {
  static std::atomic<std::uint32_t> last{0};
  std::uint32_t id = 0;
  while (id == 0) id = last.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

bool ThreadMailbox::post(ThreadMessage message) {
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;
    queue_.push_back(std::move(message));
  }
  cv_.notify_one();
  wakeup_.raise();
  return true;
}

std::optional<ThreadMessage> ThreadMailbox::get() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
  if (closed_) return std::nullopt;
  ThreadMessage message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

std::optional<ThreadMessage> ThreadMailbox::peek() {
  std::lock_guard lock(mu_);
  if (closed_ || queue_.empty()) return std::nullopt;
  ThreadMessage message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

void ThreadMailbox::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  wakeup_.raise();
}

bool ThreadMailbox::closed() {
  std::lock_guard lock(mu_);
  return closed_;
}

void dispatch_message(const ThreadMessage& message) {
  if (message.dispatch) message.dispatch();
}

void pump_messages_until(ThreadMailbox& mailbox, os::Clock& clock, os::SteadyTime deadline) {
  for (;;) {
    while (auto message = mailbox.peek()) dispatch_message(*message);
    const os::SteadyTime now = clock.monotonic_now();
    if (now >= deadline) return;
    clock.wait_until(std::min(deadline, now + std::chrono::milliseconds(25)), mailbox.wakeup());
  }
}

}  // namespace zuvo::hub::dictation::input_threads
