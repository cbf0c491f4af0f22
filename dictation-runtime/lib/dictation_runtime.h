#pragma once
// A dictation runtime: one thread named "zuvo-desktop" running a single-threaded Asio executor.
// Other threads hand it work through invocations (invocation.h) and wait for the outcome; all of
// a runtime's asynchronous work is polled on its one thread.
//
// `DictationRuntime` is a reference-counted handle: copies refer to the same runtime. When the
// last copy goes, the runtime stops taking jobs, spawns those already queued, lets every task it
// spawned finish, then closes its registry; its thread is detached and ends on its own.
// Thread-safe.

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>

#include "dictation-runtime/lib/runtime_error.h"

namespace zuvo::dictation_runtime {

namespace detail {
struct RuntimeHandle;
struct EndSignal;
}  // namespace detail

class DictationRuntime {
 public:
  // The number of job slots and the limit on running invocations.
  std::size_t capacity() const;

  // The same runtime.
  friend bool operator==(const DictationRuntime& a, const DictationRuntime& b) { return a.handle_ == b.handle_; }

  // Internal: the shared handle state.
  explicit DictationRuntime(std::shared_ptr<detail::RuntimeHandle> handle) : handle_(std::move(handle)) {}
  const std::shared_ptr<detail::RuntimeHandle>& handle() const { return handle_; }

 private:
  std::shared_ptr<detail::RuntimeHandle> handle_;
};

// Starts a runtime on a thread of its own. Reentrant on a runtime thread, Full for capacity 0,
// WorkerFailed when the executor or the thread cannot be had.
std::expected<DictationRuntime, RuntimeError> start_dictation_runtime(std::size_t capacity);

// The process-wide runtime, started with capacity 64 on the first successful call and kept until
// the process ends; a failed start is not remembered. Reentrant on a runtime thread.
std::expected<DictationRuntime, RuntimeError> shared_dictation_runtime();

// Reentrant on a runtime thread, success elsewhere.
std::expected<void, RuntimeError> ensure_off_runtime_thread();

// True on the thread of any dictation runtime.
bool on_runtime_thread();

// Lets a caller see the runtime's thread finish without holding the runtime alive.
class RuntimeEndWatch {
 public:
  explicit RuntimeEndWatch(const DictationRuntime& runtime);
  // True once the job loop and every task have finished and the registry is closed.
  bool ended() const;
  // Waits at most `timeout` for that; true when it happened.
  bool wait_for(std::chrono::milliseconds timeout) const;

 private:
  std::shared_ptr<detail::EndSignal> end_;
};

}  // namespace zuvo::dictation_runtime
