#pragma once
// Inside the dictation runtime: the invocation registry, the job channel and the handle state,
// shared by dictation_runtime.cpp and invocation.cpp. Not for other users.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "dictation-runtime/lib/dictation_runtime.h"

namespace zuvo::dictation_runtime::detail {

// Called on the runtime thread; spawns the work it carries into the runtime's executor.
using Job = std::move_only_function<void(boost::asio::io_context&)>;

// A submission subscribed to its invocation's cancel cell; `wake` is called under the registry
// lock and only posts to the runtime thread.
struct CancelSubscriber {
  virtual ~CancelSubscriber() = default;
  virtual void wake() = 0;
};

// The cancel cell of one invocation: its value and its subscribers. Guarded by the registry mutex.
struct CancelCell {
  bool value = false;
  std::vector<std::weak_ptr<CancelSubscriber>> subscribers;
};

struct InvocationEntry {
  std::shared_ptr<CancelCell> cancel;
  std::uint64_t holders = 0;
  bool cancelled = false;
};

// Identifiers are not chosen by outsiders, but the map still takes a per-registry seed.
struct SeededHash {
  std::uint64_t seed = 0;
  std::size_t operator()(std::uint64_t id) const noexcept;
};

struct InvocationRegistry {
  explicit InvocationRegistry(std::uint64_t seed) : entries(16, SeededHash{seed}) {}
  std::mutex mutex;
  std::unordered_map<std::uint64_t, InvocationEntry, SeededHash> entries;
  std::uint64_t next_id = 1;
  std::uint64_t running = 0;
  bool closed = false;
  // Notified after every cancellation, release and closing.
  std::condition_variable changed;

  void close();
};

enum class SendError : std::uint8_t { closed, full };

// The bounded job channel; also the only way to post to the runtime thread from outside.
// `io` is set while the runtime thread runs its executor.
struct JobChannel : std::enable_shared_from_this<JobChannel> {
  explicit JobChannel(std::size_t capacity) : capacity(capacity) {}
  std::mutex mutex;
  std::deque<Job> queue;
  std::size_t capacity;
  bool receiver_closed = false;  // after the shutdown signal, or once the thread ended
  bool sender_gone = false;      // the handle's sender was dropped
  bool shutdown = false;         // the shutdown cell
  boost::asio::io_context* io = nullptr;
  // Receiver side, touched on the runtime thread only (under the mutex all the same).
  bool loop_ended = false;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> loop_work;

  // Places a job without waiting; the job is handed back with the failure so that the caller
  // drops it outside the lock.
  std::optional<SendError> try_send(Job& job);
  // Posts `fn` to the runtime thread; false when it no longer runs.
  bool post(std::function<void()> fn);
  // The handle went: set the shutdown cell, drop the sender, wake the job loop.
  void shut_down();
};

struct EndSignal {
  std::mutex mutex;
  std::condition_variable cv;
  bool ended = false;
};

// What every `DictationRuntime` copy shares; its destruction is the shutdown.
struct RuntimeHandle {
  std::shared_ptr<InvocationRegistry> registry;
  std::shared_ptr<JobChannel> jobs;
  std::shared_ptr<EndSignal> end;
  std::mutex worker_mutex;
  std::optional<std::thread> worker;
  std::size_t capacity = 1;

  ~RuntimeHandle();
};

// The runtime-thread flag of the calling thread.
bool runtime_thread_flag();

}  // namespace zuvo::dictation_runtime::detail
