#include "hub/shell/main_thread_queue.h"

#include <utility>

namespace zuvo::hub::shell {

bool MainThreadQueue::push(Job job) {
  {
    std::lock_guard lock(mu_);
    if (!closed_) {
      jobs_.push_back(std::move(job));
      cv_.notify_one();
      return true;
    }
  }
  return false;  // `job` is released here, outside the lock
}

std::optional<MainThreadQueue::Job> MainThreadQueue::pop() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
  if (closed_) return std::nullopt;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void MainThreadQueue::close() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    dropped.swap(jobs_);
    cv_.notify_all();
  }
}

bool MainThreadQueue::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

}  // namespace zuvo::hub::shell
