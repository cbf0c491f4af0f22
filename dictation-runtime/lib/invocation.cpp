#include "dictation-runtime/lib/invocation.h"

#include <exception>
#include <limits>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>

#include "dictation-runtime/lib/runtime_core.h"

namespace zuvo::dictation_runtime {
namespace {

constexpr std::size_t kMaxInvocations = 256;

detail::InvocationRegistry& registry_of(const DictationRuntime& runtime) { return *runtime.handle()->registry; }

// One submitted future's hold on its invocation; dropping it releases the future.
class Lease {
 public:
  Lease(DictationRuntime runtime, std::uint64_t id) : runtime_(std::move(runtime)), id_(id) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() {
    auto& registry = registry_of(runtime_);
    {
      std::lock_guard lock(registry.mutex);
      --registry.running;
      if (auto it = registry.entries.find(id_); it != registry.entries.end()) {
        if (--it->second.holders == 0 && it->second.cancelled) registry.entries.erase(it);
      }
    }
    registry.changed.notify_all();
  }

 private:
  DictationRuntime runtime_;
  std::uint64_t id_;
};

// The wrapper of one submitted future. Built on the caller's thread; every later step runs on
// the runtime thread.
struct Wrapper final : detail::CancelSubscriber, std::enable_shared_from_this<Wrapper> {
  std::shared_ptr<detail::InvocationRegistry> registry;
  std::shared_ptr<detail::JobChannel> jobs;
  std::shared_ptr<detail::CancelCell> cell;
  std::uint64_t id = 0;
  detail::Deliver deliver;  // the reply sender
  std::optional<boost::asio::awaitable<void>> body;
  boost::asio::cancellation_signal signal;
  bool started = false;
  bool finished = false;
  std::optional<Lease> lease;  // declared last: released before the reply sender goes

  void wake() override {
    jobs->post([self = shared_from_this()] { self->on_cancel(); });
  }

  void on_cancel() {
    if (started && !finished) signal.emit(boost::asio::cancellation_type::terminal);
  }

  bool outcome_stands() {
    std::lock_guard lock(registry->mutex);
    if (registry->closed) return false;
    auto it = registry->entries.find(id);
    return it != registry->entries.end() && !it->second.cancelled;
  }

  // `ran`: the future ran to its end; `failure`: it ended by an exception.
  void finish(bool ran, std::exception_ptr failure) {
    finished = true;
    const bool stands = ran && outcome_stands();
    if (stands && failure) {
      // An internal failure of the future: the caller's reply closes without a message.
      lease.reset();
      deliver = nullptr;
      return;
    }
    deliver(stands);
    lease.reset();
    deliver = nullptr;
  }

  static void start(const std::shared_ptr<Wrapper>& self, boost::asio::io_context& io) {
    bool cancelled;
    {
      std::lock_guard lock(self->registry->mutex);
      cancelled = self->cell->value;
    }
    if (cancelled) {
      self->body.reset();
      self->finish(false, nullptr);
      return;
    }
    self->started = true;
    boost::asio::co_spawn(io, std::move(*self->body),
                          boost::asio::bind_cancellation_slot(
                              self->signal.slot(), [self](std::exception_ptr e) { self->finish(true, std::move(e)); }));
    self->body.reset();
  }
};

}  // namespace

InvocationHandle::~InvocationHandle() {
  if (runtime_ && id_ != 0) cancel_invocation(*this);
}

std::expected<InvocationHandle, RuntimeError> register_invocation(const DictationRuntime& runtime) {
  if (detail::runtime_thread_flag()) return std::unexpected(RuntimeError::Reentrant);
  auto& registry = registry_of(runtime);
  std::lock_guard lock(registry.mutex);
  if (registry.closed) return std::unexpected(RuntimeError::Closed);
  if (registry.entries.size() >= kMaxInvocations) return std::unexpected(RuntimeError::Full);
  if (registry.next_id == std::numeric_limits<std::uint64_t>::max()) return std::unexpected(RuntimeError::Full);
  const std::uint64_t id = registry.next_id++;
  registry.entries.emplace(id, detail::InvocationEntry{std::make_shared<detail::CancelCell>(), 0, false});
  return InvocationHandle(runtime, id);
}

std::optional<RuntimeError> detail::submit_erased(const InvocationHandle& handle, boost::asio::awaitable<void> body,
                                                  Deliver deliver) {
  if (runtime_thread_flag()) return RuntimeError::Reentrant;
  const auto& runtime = handle.runtime();
  auto& registry = registry_of(runtime);
  auto wrapper = std::make_shared<Wrapper>();
  {
    std::lock_guard lock(registry.mutex);
    if (registry.closed) return RuntimeError::Closed;
    if (registry.running >= runtime.capacity()) return RuntimeError::Full;
    auto it = registry.entries.find(handle.id());
    if (it == registry.entries.end() || it->second.cancelled) return RuntimeError::Closed;
    auto& subscribers = it->second.cancel->subscribers;
    std::erase_if(subscribers, [](const auto& w) { return w.expired(); });
    subscribers.push_back(wrapper);
    ++it->second.holders;
    ++registry.running;
    wrapper->cell = it->second.cancel;
  }
  wrapper->registry = runtime.handle()->registry;
  wrapper->jobs = runtime.handle()->jobs;
  wrapper->id = handle.id();
  wrapper->deliver = std::move(deliver);
  wrapper->body.emplace(std::move(body));
  wrapper->lease.emplace(runtime, handle.id());
  Job job = [wrapper](boost::asio::io_context& io) { Wrapper::start(wrapper, io); };
  wrapper.reset();
  if (auto error = runtime.handle()->jobs->try_send(job)) {
    job = nullptr;  // releases the lease and the reply sender; the future goes unpolled
    return *error == SendError::full ? RuntimeError::Full : RuntimeError::Closed;
  }
  return std::nullopt;
}

void cancel_invocation(const InvocationHandle& handle) {
  auto& registry = registry_of(handle.runtime());
  // Released after the lock: a wrapper's last reference may release a lease, which locks.
  std::vector<std::shared_ptr<detail::CancelSubscriber>> woken;
  {
    std::lock_guard lock(registry.mutex);
    if (auto it = registry.entries.find(handle.id()); it != registry.entries.end()) {
      auto& entry = it->second;
      entry.cancelled = true;
      entry.cancel->value = true;
      for (const auto& weak : entry.cancel->subscribers) {
        if (auto subscriber = weak.lock()) {
          subscriber->wake();
          woken.push_back(std::move(subscriber));
        }
      }
      if (entry.holders == 0) registry.entries.erase(it);
    }
  }
  registry.changed.notify_all();
}

bool invocation_is_live(const InvocationHandle& handle) {
  auto& registry = registry_of(handle.runtime());
  std::lock_guard lock(registry.mutex);
  if (registry.closed) return false;
  auto it = registry.entries.find(handle.id());
  return it != registry.entries.end() && !it->second.cancelled;
}

std::expected<bool, RuntimeError> cancel_and_wait(const InvocationHandle& handle, std::chrono::milliseconds timeout) {
  if (detail::runtime_thread_flag()) return std::unexpected(RuntimeError::Reentrant);
  cancel_invocation(handle);
  auto& registry = registry_of(handle.runtime());
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(registry.mutex);
  for (;;) {
    if (!registry.entries.contains(handle.id())) return true;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= timeout) return false;
    if (registry.changed.wait_for(lock, timeout - elapsed) == std::cv_status::timeout &&
        registry.entries.contains(handle.id())) {
      return false;
    }
  }
}

}  // namespace zuvo::dictation_runtime
