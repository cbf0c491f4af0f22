#pragma once
// A thread's message queue, as Windows gives each GUI thread one: other
// threads post small messages (or a task to run there) and the owning thread
// takes them one by one, or pumps them while it waits for a time. Posting is
// thread-safe; taking and pumping belong to the owning thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "os/clock/clock.h"

namespace zuvo::hub::dictation::input_threads {

struct ThreadMessage {
  std::uint32_t id = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  // Run by the owning thread when it dispatches the message (a window's or
  // callback's work delivered to that thread); may be empty.
  std::function<void()> dispatch{};
};

// A non-zero id for a thread that publishes itself as a message target.
std::uint32_t next_thread_id();

class ThreadMailbox {
 public:
  // False when the mailbox is closed (its thread ended or quit).
  bool post(ThreadMessage message);
  // Blocks for the next message; none once closed (as GetMessage answering 0).
  std::optional<ThreadMessage> get();
  // The next message when one is queued; none otherwise or when closed.
  std::optional<ThreadMessage> peek();
  // Later posts fail and get() answers none; queued messages are dropped.
  void close();
  bool closed();
  // Raised on every post and on close; for waits on a clock.
  os::Wakeup& wakeup() { return wakeup_; }

 private:
  std::mutex mu_;  // guards the queue and the flag
  std::condition_variable cv_;
  std::deque<ThreadMessage> queue_;
  bool closed_ = false;
  os::Wakeup wakeup_;
};

// Dispatches the mailbox's pending messages and waits (at most 25 ms at a
// time, waking for a post) until `deadline` has passed. Owning thread only.
void pump_messages_until(ThreadMailbox& mailbox, os::Clock& clock, os::SteadyTime deadline);

// Runs a message's dispatch task when it has one.
void dispatch_message(const ThreadMessage& message);

}  // namespace zuvo::hub::dictation::input_threads
