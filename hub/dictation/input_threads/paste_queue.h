#pragma once
// The paste request queue: unbounded, many senders, one receiver (the paste
// thread). Closing it lets the receiver take what is queued and then answers
// none. Thread-safe.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace zuvo::hub::dictation::input_threads {

template <class Request>
class PasteQueue {
 public:
  // False (the request is not taken and stays with the caller) when closed or
  // when no receiver will ever take it.
  bool send(Request& request) {
    {
      std::lock_guard lock(mu_);
      if (closed_ || !receiver_) return false;
      queue_.push_back(std::move(request));
    }
    cv_.notify_one();
    return true;
  }
  // Receiver side.
  std::optional<Request> try_take() {
    std::lock_guard lock(mu_);
    if (queue_.empty()) return std::nullopt;
    Request request = std::move(queue_.front());
    queue_.pop_front();
    return request;
  }
  // Waits on the queue alone; none once it is closed and empty.
  std::optional<Request> take() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    Request request = std::move(queue_.front());
    queue_.pop_front();
    return request;
  }
  bool closed_and_empty() {
    std::lock_guard lock(mu_);
    return closed_ && queue_.empty();
  }
  void set_receiver(bool present) {
    std::lock_guard lock(mu_);
    receiver_ = present;
  }
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;  // guards everything below
  std::condition_variable cv_;
  std::deque<Request> queue_;
  bool receiver_ = false;
  bool closed_ = false;
};

}  // namespace zuvo::hub::dictation::input_threads
