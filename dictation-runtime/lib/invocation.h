#pragma once
// Running work on a dictation runtime from other threads. Register an invocation, submit
// futures (Asio awaitables) under it, wait on each one's one-slot reply, then cancel it (or
// drop the handle, which cancels). Each submitted future runs as its own task on the runtime
// thread. A cancellation stops a running future at its wait point through Asio's terminal
// cancellation and answers Closed.
//
// Limits: 256 registered invocations per runtime; `capacity` submitted futures not yet finished.
// Submission never waits for room: a limit answers Full at once. Operations that register,
// submit or wait answer Reentrant on a runtime thread. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "dictation-runtime/lib/dictation_runtime.h"
#include "dictation-runtime/lib/runtime_error.h"

namespace zuvo::dictation_runtime {

// The outcome of one submitted future: its output, or Closed (cancelled, or runtime closed).
template <class T>
using Reply = std::expected<T, RuntimeError>;

enum class RecvError : std::uint8_t {
  TimedOut,      // no reply within the time given
  Disconnected,  // the task ended without a reply (an internal failure of the future)
};

namespace detail {
template <class T>
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<Reply<T>> message;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

// The sending end of a reply; sending never blocks. Dropping it unsent disconnects the receiver.
template <class T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplySlot<T>> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) = delete;
  ~ReplySender() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->sender_gone = true;
    }
    slot_->cv.notify_all();
  }
  // Discarded when the receiver is gone.
  void send(Reply<T> reply) {
    {
      std::lock_guard lock(slot_->mutex);
      if (!slot_->receiver_gone) slot_->message.emplace(std::move(reply));
    }
    slot_->cv.notify_all();
  }

 private:
  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

// The receiving end of one submitted future's reply. Not for concurrent use.
template <class T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot<T>> slot) : slot_(std::move(slot)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;
  ~ReplyReceiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_gone = true;
    slot_->message.reset();
  }

  // Waits for the reply; Disconnected when the task ended without one.
  std::expected<Reply<T>, RecvError> recv() {
    std::unique_lock lock(slot_->mutex);
    slot_->cv.wait(lock, [&] { return slot_->message.has_value() || slot_->sender_gone; });
    return take(lock);
  }
  // As recv, giving up after `timeout` with TimedOut.
  std::expected<Reply<T>, RecvError> recv_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(slot_->mutex);
    if (!slot_->cv.wait_for(lock, timeout, [&] { return slot_->message.has_value() || slot_->sender_gone; })) {
      return std::unexpected(RecvError::TimedOut);
    }
    return take(lock);
  }

 private:
  std::expected<Reply<T>, RecvError> take(std::unique_lock<std::mutex>&) {
    if (!slot_->message) return std::unexpected(RecvError::Disconnected);
    Reply<T> out = std::move(*slot_->message);
    slot_->message.reset();
    return out;
  }
  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

// One registered invocation. Move-only; dropping it cancels the invocation.
class InvocationHandle {
 public:
  InvocationHandle(DictationRuntime runtime, std::uint64_t id) : runtime_(std::move(runtime)), id_(id) {}
  InvocationHandle(InvocationHandle&& other) noexcept
      : runtime_(std::move(other.runtime_)), id_(std::exchange(other.id_, 0)) {}
  InvocationHandle& operator=(InvocationHandle&&) = delete;
  ~InvocationHandle();

  const DictationRuntime& runtime() const { return *runtime_; }
  std::uint64_t id() const { return id_; }

 private:
  std::optional<DictationRuntime> runtime_;
  std::uint64_t id_;
};

// Reentrant on a runtime thread; Closed once the runtime has ended; Full at 256 invocations.
std::expected<InvocationHandle, RuntimeError> register_invocation(const DictationRuntime& runtime);

// Cancels: every running future of the invocation is stopped and answers Closed, later
// submissions answer Closed. Never waits beyond a brief lock; callable anywhere.
void cancel_invocation(const InvocationHandle& handle);

// True while the runtime is open and the invocation exists uncancelled.
bool invocation_is_live(const InvocationHandle& handle);

// Cancels, then waits at most `timeout` until every future submitted under the handle has
// finished: true when so, false when the time ran out. Reentrant (and nothing cancelled) on a
// runtime thread.
std::expected<bool, RuntimeError> cancel_and_wait(const InvocationHandle& handle, std::chrono::milliseconds timeout);

namespace detail {
// Called at most once with whether the output stands; dropped uncalled, it disconnects the reply.
using Deliver = std::move_only_function<void(bool success)>;
std::optional<RuntimeError> submit_erased(const InvocationHandle& handle, boost::asio::awaitable<void> body,
                                          Deliver deliver);
}  // namespace detail

// Submits `future` to run on the runtime thread and returns its reply's receiver. Reentrant on a
// runtime thread; Closed when the runtime is closed or the invocation is gone or cancelled; Full
// at the running limit or with no free job slot. On a failure the future is dropped unpolled.
template <class T>
std::expected<ReplyReceiver<T>, RuntimeError> submit_invocation(const InvocationHandle& handle,
                                                                 boost::asio::awaitable<T> future) {
  auto slot = std::make_shared<detail::ReplySlot<T>>();
  detail::Deliver deliver;
  boost::asio::awaitable<void> body;
  if constexpr (std::is_void_v<T>) {
    body = [](boost::asio::awaitable<void> f) -> boost::asio::awaitable<void> { co_await std::move(f); }(
        std::move(future));
    deliver = [sender = ReplySender<void>(slot)](bool success) mutable {
      if (success) sender.send(Reply<void>());
      else sender.send(std::unexpected(RuntimeError::Closed));
    };
  } else {
    auto out = std::make_shared<std::optional<T>>();
    body = [](boost::asio::awaitable<T> f, std::shared_ptr<std::optional<T>> o) -> boost::asio::awaitable<void> {
      o->emplace(co_await std::move(f));
    }(std::move(future), out);
    deliver = [sender = ReplySender<T>(slot), out](bool success) mutable {
      if (success && out->has_value()) sender.send(Reply<T>(std::move(**out)));
      else sender.send(std::unexpected(RuntimeError::Closed));
    };
  }
  if (auto error = detail::submit_erased(handle, std::move(body), std::move(deliver))) return std::unexpected(*error);
  return ReplyReceiver<T>(std::move(slot));
}

}  // namespace zuvo::dictation_runtime
