#pragma once
// The realtime worker of one online take: the thread "zuvo-realtime" runs the take's realtime
// session alone, fed by a command queue, and the thread "zuvo-realtime-wait" forwards the
// effect batches that the socket control queues on its own. The take's network thread owns the
// handle for the life of the connection; dropping the handle stops the worker (Stop, then the
// wait thread's flag) and joins both threads.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "base/error.h"
#include "base/named_thread.h"
#include "dictation-runtime/dictation_socket_control/realtime_session.h"
#include "dictation-runtime/dictation_socket_control/socket_control.h"

namespace zuvo::dictation_runtime {

inline constexpr std::chrono::milliseconds kControlBatchWait{250};
inline constexpr std::chrono::milliseconds kControlBatchRetry{5};

struct RealtimeWorker {
  RealtimeWorker(std::shared_ptr<SocketControl> source, CommandSender commands);
  RealtimeWorker(const RealtimeWorker&) = delete;
  RealtimeWorker& operator=(const RealtimeWorker&) = delete;
  ~RealtimeWorker();

  std::shared_ptr<SocketControl> source;
  CommandSender commands;
  std::shared_ptr<std::atomic<bool>> wait_stop;
  std::shared_ptr<desktop::dictation_socket::LivenessRecord> liveness;
  SessionHandles handles;
  std::shared_ptr<std::atomic<bool>> standby_wanted;
  std::optional<base::NamedThread> realtime_thread;
  std::optional<base::NamedThread> wait_thread;
};

// Starts the worker with the take's first batch queued as its first command; `connect_timeout`
// bounds every line opening. Fails with "thread_start_failed" when a thread cannot be created
// (the first batch is then dropped and the threads already started end on their own).
base::Result<std::unique_ptr<RealtimeWorker>> start_realtime_worker(std::shared_ptr<SocketControl> source,
                                                                    SessionHandles handles, EffectBatch first_batch,
                                                                    std::chrono::nanoseconds connect_timeout,
                                                                    SessionSettings settings);

// The body of "zuvo-realtime": runs the session to its end.
void realtime_worker_main(RealtimeSession session);

// The body of "zuvo-realtime-wait": forwards the control's batches until the stop flag is set,
// the worker is gone or the control closes.
void realtime_wait_loop(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<SocketControl> source,
                        CommandSender commands);

}  // namespace zuvo::dictation_runtime
