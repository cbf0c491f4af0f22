#pragma once
// The jobs the event loop runs on the main thread, in the order queued.
// push() from any thread; once closed, pushes are refused and queued jobs dropped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace zuvo::hub::shell {

class MainThreadQueue {
 public:
  using Job = std::move_only_function<void()>;

  // False (and the job dropped) once the queue is closed.
  bool push(Job job);
  // The next job, waiting for one; none once closed.
  std::optional<Job> pop();
  // Refuses further jobs and drops the queued ones (outside the lock, so
  // that what they hold is released without it).
  void close();
  bool closed() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool closed_ = false;
};

}  // namespace zuvo::hub::shell
