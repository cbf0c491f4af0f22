#pragma once
// Threads with names. The kernel keeps only 15 bytes of a thread's name, so the full name is kept
// in a process-wide registry of live named threads, for current_thread_name() and diagnostics.
//
// A NamedThread owns its thread like std::jthread: the destructor requests a stop and joins.
// The body may take a std::stop_token. An exception escaping the body ends the thread, not the
// process, and join() reports it. Thread-safe except that one NamedThread object is not for
// concurrent use.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"

namespace zuvo::base {

struct ThreadOptions {
  std::size_t stack_size = 0;  // bytes; 0 keeps the system default
};

class NamedThread {
 public:
  using Body = std::move_only_function<void(std::stop_token)>;

  // Starts `body` on a new thread named `name`; fails with "thread_start_failed" when the system
  // cannot create it (e.g. the stack cannot be had).
  template <class F>
  static Result<NamedThread> spawn(std::string name, F&& body, ThreadOptions options = {}) {
    if constexpr (std::is_invocable_v<std::decay_t<F>&, std::stop_token>) {
      return start(std::move(name), Body(std::forward<F>(body)), options);
    } else {
      return start(std::move(name),
                   Body([f = std::forward<F>(body)](std::stop_token) mutable { f(); }), options);
    }
  }

  NamedThread(NamedThread&&) noexcept;
  NamedThread& operator=(NamedThread&&) noexcept;
  ~NamedThread();  // request_stop() and join()

  const std::string& name() const { return name_; }
  bool joinable() const { return handle_ != nullptr; }
  void request_stop() { stop_.request_stop(); }
  // Waits for the thread to end; fails with "thread_failed" when the body ended by an exception.
  // Answers ok() when already joined.
  Status join();

 private:
  struct Handle;
  NamedThread(std::string name, std::stop_source stop, std::unique_ptr<Handle> handle);
  static Result<NamedThread> start(std::string name, Body body, ThreadOptions options);

  std::string name_;
  std::stop_source stop_;
  std::unique_ptr<Handle> handle_;
};

struct ThreadInfo {
  std::string name;
  std::int64_t os_thread_id;

  friend bool operator==(const ThreadInfo&, const ThreadInfo&) = default;
};

// The full name of the calling thread: as given to NamedThread or set_current_thread_name, else
// the kernel's name for it.
std::string current_thread_name();

// Names a thread not started by NamedThread (the main thread, a library's pool thread); it is
// listed until it ends or is renamed.
void set_current_thread_name(std::string name);

// Starts `body` on a detached thread named `name`, for work that ends by itself and is never
// waited for; fails with "thread_start_failed" when the system cannot create the thread.
Status start_detached_thread(std::string name, std::function<void()> body);

// The live named threads, sorted by name.
std::vector<ThreadInfo> named_threads();

}  // namespace zuvo::base
