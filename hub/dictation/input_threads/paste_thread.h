#pragma once
// The paste thread "zuvo-dictation-paste": every paste runs here, one at a
// time, in the order requests came in, so that only this thread touches the
// clipboard while a paste is under way. It keeps a message queue that it pumps
// whenever it waits, as the clipboard owner window's messages arrive there.
// The paste itself is the engine's (see PasteEngine below); this is the frame.
//
// PasteEngine, made by the factory on the paste thread and used only there:
//   using Request = ...;  // has `std::uint64_t take` and `reply`, callable once with an Outcome
//   using Outcome = ...;
//   bool create_clipboard_owner_window();            // false: the thread has none
//   Outcome run_paste(Request&, PasteThreadContext<Request>&);   // may throw
//   Outcome internal_failure(const Request&);        // the failed paste of an engine that threw
//   void drop_clipboard_state();                     // empties the pending restore and landing state
//   std::optional<Request> paste_read_wait(PasteThreadContext<Request>&);  // may throw; a request
//                                                    // that arrived meanwhile, taken from the queue
//   bool restore_pending();
//   void flush_delayed_clipboard_text();

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/named_thread.h"
#include "hub/agent/thread_guard.h"
#include "hub/dictation/input_threads/paste_queue.h"
#include "hub/dictation/input_threads/thread_mailbox.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::input_threads {

// Posted to the paste thread after a request is queued (WM_APP + 0x51).
inline constexpr std::uint32_t kMsgPasteWake = 0x8051;

// What the engine is lent for each request.
template <class Request>
struct PasteThreadContext {
  os::Clock& clock;
  os::SteadyTime start_time;
  ThreadMailbox& mailbox;
  PasteQueue<Request>& queue;

  // Dispatches the thread's messages and waits, waking for any post, until the deadline.
  void pump_messages_until(os::SteadyTime deadline) { input_threads::pump_messages_until(mailbox, clock, deadline); }
  // A request that arrived meanwhile.
  std::optional<Request> try_take() { return queue.try_take(); }
};

// Starts a named thread; the default is base::NamedThread::spawn.
using PasteThreadStarter =
    std::function<base::Result<base::NamedThread>(std::string name, std::function<void()> body)>;
base::Result<base::NamedThread> start_named_thread(std::string name, std::function<void()> body);

// The paste queue's cell and its thread. The thread starts on the first
// request (start_paste_thread) and ends when this object is destroyed, after
// running what is still queued. Thread-safe.
template <class Engine>
class PasteThread {
 public:
  using Request = typename Engine::Request;
  using Outcome = typename Engine::Outcome;
  using EngineFactory = std::function<std::unique_ptr<Engine>()>;

  PasteThread(os::Clock& clock, EngineFactory factory, PasteThreadStarter starter = start_named_thread)
      : clock_(clock), factory_(std::move(factory)), starter_(std::move(starter)) {}
  ~PasteThread() {
    queue_.close();
    (void)mailbox_.post({kMsgPasteWake, 0, 0, {}});
    if (thread_) (void)thread_->join();
  }
  PasteThread(const PasteThread&) = delete;
  PasteThread& operator=(const PasteThread&) = delete;

  // The queue side of submit_paste_request: starts the thread on first use,
  // queues the request and wakes the thread. False when nothing will run it
  // (the thread could not start, or the queue is closed): the request is left
  // with the caller, who answers it.
  bool send(Request& request) {
    std::call_once(started_, [this] { start_paste_thread(); });
    if (!queue_.send(request)) return false;
    if (thread_id_.load(std::memory_order_acquire) != 0) (void)mailbox_.post({kMsgPasteWake, 0, 0, {}});
    return true;
  }
  // The paste thread's id; 0 before it started.
  std::uint32_t thread_id() const { return thread_id_.load(std::memory_order_acquire); }
  // The paste thread's message queue (its owner window's messages go there).
  ThreadMailbox& mailbox() { return mailbox_; }

 private:
  void start_paste_thread() {
    queue_.set_receiver(true);
    auto thread = starter_("zuvo-dictation-paste", [this] { paste_thread_main(); });
    if (!thread) {
      queue_.set_receiver(false);
      platform::stage_log_write("paste", "the paste thread could not start");
      return;
    }
    thread_.emplace(std::move(*thread));
  }

  // next_paste_request: the queue first; when it is empty, the thread's
  // messages (dropping wake-ups) until there is one; none once closed.
  std::optional<Request> next_paste_request() {
    for (;;) {
      if (auto request = queue_.try_take()) return request;
      if (queue_.closed_and_empty()) return std::nullopt;
      if (mailbox_.closed()) return queue_.take();
      auto message = mailbox_.get();
      if (!message || message->id == kMsgPasteWake) continue;
      guarded([&] { dispatch_message(*message); });
    }
  }

  template <class F>
  static void guarded(F&& f) {
    ++agent::thread_guard_depth();
    try {
      f();
    } catch (...) {
      // The owner window's failure ends that message, not the thread.
    }
    lower_guard();
  }
  static void lower_guard() {
    auto& depth = agent::thread_guard_depth();
    if (depth > 0) --depth;
  }

  void paste_thread_main() {
    const os::SteadyTime start_time = clock_.monotonic_now();
    std::unique_ptr<Engine> engine = factory_();
    if (!engine->create_clipboard_owner_window()) {
      platform::stage_log_write("paste", "no clipboard owner window: reads cannot be seen, every paste restores at the read wait");
    }
    // The mailbox exists from the start; a request queued before this is
    // found by the first look at the queue.
    thread_id_.store(next_thread_id(), std::memory_order_release);
    PasteThreadContext<Request> context{clock_, start_time, mailbox_, queue_};
    std::optional<Request> next;
    for (;;) {
      std::optional<Request> request = next ? std::exchange(next, std::nullopt) : next_paste_request();
      if (!request) break;
      ++agent::thread_guard_depth();
      const std::uint64_t take = request->take;
      std::optional<Outcome> outcome;
      try {
        outcome.emplace(engine->run_paste(*request, context));
      } catch (...) {
        platform::stage_log_write("paste", "take=g" + std::to_string(take) + " paste failed (internal error)");
        engine->drop_clipboard_state();
        outcome.emplace(engine->internal_failure(*request));
      }
      try {
        request->reply(std::move(*outcome));
      } catch (...) {
        platform::stage_log_write("paste", "take=g" + std::to_string(take) + " the paste's end failed (internal error)");
      }
      request.reset();  // frees the reply callback
      try {
        next = engine->paste_read_wait(context);
      } catch (...) {
        engine->drop_clipboard_state();
        next.reset();
      }
      if (!engine->restore_pending()) engine->flush_delayed_clipboard_text();
      lower_guard();
    }
  }

  os::Clock& clock_;
  EngineFactory factory_;
  PasteThreadStarter starter_;
  std::once_flag started_;
  std::atomic<std::uint32_t> thread_id_{0};
  ThreadMailbox mailbox_;
  PasteQueue<Request> queue_;
  std::optional<base::NamedThread> thread_;  // set once, by the first send
};

}  // namespace zuvo::hub::dictation::input_threads
