#include "dictation-runtime/lib/dictation_runtime.h"

#include <exception>
#include <utility>

#include <boost/asio/post.hpp>

#include "base/named_thread.h"
#include "base/random.h"
#include "dictation-runtime/lib/runtime_core.h"

namespace zuvo::dictation_runtime {
namespace detail {
namespace {

thread_local bool t_runtime_thread = false;

// The job loop, run on the runtime thread whenever it is woken. The shutdown cell is looked at
// before the queue at every wake-up: after it, the receiver is closed and the queued jobs are
// still spawned (draining).
void pump_jobs(const std::shared_ptr<JobChannel>& ch) {
  for (;;) {
    Job job;
    boost::asio::io_context* io = nullptr;
    {
      std::lock_guard lock(ch->mutex);
      if (ch->loop_ended) return;
      if (ch->shutdown) ch->receiver_closed = true;
      if (ch->queue.empty()) {
        if (ch->receiver_closed || ch->sender_gone) {
          ch->loop_ended = true;
          ch->loop_work.reset();  // the executor now runs until its last task ends
        }
        return;
      }
      job = std::move(ch->queue.front());
      ch->queue.pop_front();
      io = ch->io;
    }
    job(*io);
  }
}

void run_worker(std::shared_ptr<boost::asio::io_context> io, std::shared_ptr<InvocationRegistry> registry,
                std::shared_ptr<JobChannel> jobs, std::shared_ptr<EndSignal> end) {
  t_runtime_thread = true;
  base::set_current_thread_name("zuvo-desktop");
  boost::asio::post(*io, [jobs] { pump_jobs(jobs); });
  try {
    io->run();
  } catch (...) {
    // An internal failure ends the thread; the steps below still run.
  }
  std::deque<Job> left;
  {
    std::lock_guard lock(jobs->mutex);
    jobs->io = nullptr;
    jobs->receiver_closed = true;
    jobs->loop_ended = true;
    jobs->loop_work.reset();
    left.swap(jobs->queue);
  }
  left.clear();
  io.reset();
  registry->close();
  {
    std::lock_guard lock(end->mutex);
    end->ended = true;
  }
  end->cv.notify_all();
}

}  // namespace

std::size_t SeededHash::operator()(std::uint64_t id) const noexcept {
  std::uint64_t z = id ^ seed;  // splitmix64 finaliser
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<std::size_t>(z ^ (z >> 31));
}

void InvocationRegistry::close() {
  {
    std::lock_guard lock(mutex);
    closed = true;
  }
  changed.notify_all();
}

std::optional<SendError> JobChannel::try_send(Job& job) {
  std::lock_guard lock(mutex);
  if (receiver_closed || sender_gone || io == nullptr) return SendError::closed;
  if (queue.size() >= capacity) return SendError::full;
  queue.push_back(std::move(job));
  boost::asio::post(*io, [self = shared_from_this()] { pump_jobs(self); });
  return std::nullopt;
}

bool JobChannel::post(std::function<void()> fn) {
  std::lock_guard lock(mutex);
  if (io == nullptr) return false;
  boost::asio::post(*io, std::move(fn));
  return true;
}

void JobChannel::shut_down() {
  std::lock_guard lock(mutex);
  shutdown = true;
  sender_gone = true;
  if (io != nullptr) boost::asio::post(*io, [self = shared_from_this()] { pump_jobs(self); });
}

RuntimeHandle::~RuntimeHandle() {
  jobs->shut_down();
  registry.reset();
  std::lock_guard lock(worker_mutex);
  if (worker && worker->joinable()) worker->detach();
}

bool runtime_thread_flag() { return t_runtime_thread; }

}  // namespace detail

std::size_t DictationRuntime::capacity() const { return handle_->capacity; }

std::expected<DictationRuntime, RuntimeError> start_dictation_runtime(std::size_t capacity) {
  if (detail::t_runtime_thread) return std::unexpected(RuntimeError::Reentrant);
  if (capacity == 0) return std::unexpected(RuntimeError::Full);
  std::shared_ptr<boost::asio::io_context> io;
  try {
    io = std::make_shared<boost::asio::io_context>(1);
  } catch (...) {
    return std::unexpected(RuntimeError::WorkerFailed);
  }
  auto registry = std::make_shared<detail::InvocationRegistry>(base::random_u64());
  auto jobs = std::make_shared<detail::JobChannel>(capacity);
  jobs->io = io.get();
  jobs->loop_work.emplace(io->get_executor());
  auto end = std::make_shared<detail::EndSignal>();
  auto handle = std::make_shared<detail::RuntimeHandle>();
  handle->registry = registry;
  handle->jobs = jobs;
  handle->end = end;
  handle->capacity = capacity;
  try {
    std::thread thread(detail::run_worker, io, registry, jobs, end);
    std::lock_guard lock(handle->worker_mutex);
    handle->worker = std::move(thread);
  } catch (...) {
    {
      std::lock_guard lock(jobs->mutex);
      jobs->loop_work.reset();
      jobs->io = nullptr;
    }
    return std::unexpected(RuntimeError::WorkerFailed);
  }
  return DictationRuntime(std::move(handle));
}

std::expected<DictationRuntime, RuntimeError> shared_dictation_runtime() {
  if (detail::t_runtime_thread) return std::unexpected(RuntimeError::Reentrant);
  // Never destroyed: the shared runtime lives until the process ends.
  static auto* slot_mutex = new std::mutex;
  static auto* slot = new std::optional<DictationRuntime>;
  // Held across the start, so that concurrent first callers share one start.
  std::lock_guard lock(*slot_mutex);
  if (*slot) return **slot;
  auto started = start_dictation_runtime(64);
  if (!started) return started;
  *slot = *started;
  return *started;
}

std::expected<void, RuntimeError> ensure_off_runtime_thread() {
  if (detail::t_runtime_thread) return std::unexpected(RuntimeError::Reentrant);
  return {};
}

bool on_runtime_thread() { return detail::t_runtime_thread; }

RuntimeEndWatch::RuntimeEndWatch(const DictationRuntime& runtime) : end_(runtime.handle()->end) {}

bool RuntimeEndWatch::ended() const {
  std::lock_guard lock(end_->mutex);
  return end_->ended;
}

bool RuntimeEndWatch::wait_for(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(end_->mutex);
  return end_->cv.wait_for(lock, timeout, [&] { return end_->ended; });
}

}  // namespace zuvo::dictation_runtime
