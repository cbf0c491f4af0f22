#include "dictation-runtime/dictation_socket_control/realtime_worker.h"

#include <thread>
#include <utility>

#include "dictation-runtime/dictation_socket_control/control_batch.h"

namespace zuvo::dictation_runtime {

RealtimeWorker::RealtimeWorker(std::shared_ptr<SocketControl> source_, CommandSender commands_)
    : source(std::move(source_)), commands(std::move(commands_)) {}

RealtimeWorker::~RealtimeWorker() {
  if (wait_stop) wait_stop->store(true);
  (void)commands.send(command::Stop{});
  commands.release();
  if (realtime_thread) (void)realtime_thread->join();
  if (wait_thread) (void)wait_thread->join();
}

void realtime_worker_main(RealtimeSession session) { run_realtime_session(session); }

void realtime_wait_loop(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<SocketControl> source,
                        CommandSender commands) {
  std::uint64_t position = 0;
  while (!stop->load()) {
    BatchWait waited = wait_control_batch(*source, position, kControlBatchWait);
    position = waited.position;
    if (waited.kind == BatchWaitKind::batch) {
      if (!commands.send(command::RunBatch{std::move(*waited.batch)})) break;  // the worker has ended
      continue;
    }
    if (waited.kind != BatchWaitKind::nothing_yet) break;
    std::this_thread::sleep_for(kControlBatchRetry);
  }
}

base::Result<std::unique_ptr<RealtimeWorker>> start_realtime_worker(std::shared_ptr<SocketControl> source,
                                                                    SessionHandles handles, EffectBatch first_batch,
                                                                    std::chrono::nanoseconds connect_timeout,
                                                                    SessionSettings settings) {
  if (!source || !handles.control || !handles.outbox) {
    return base::fail("invalid_argument", "a realtime worker needs its control and outbox");
  }
  CommandQueue queue = make_command_queue();
  (void)queue.sender.send(command::RunBatch{std::move(first_batch)});

  RealtimeSession session(handles, std::move(settings), std::move(queue.receiver));
  session.connect_timeout = connect_timeout;
  auto worker = std::make_unique<RealtimeWorker>(source, std::move(queue.sender));
  worker->liveness = session.liveness;
  worker->standby_wanted = session.standby_wanted;
  worker->handles = std::move(handles);

  auto realtime = base::NamedThread::spawn(
      "zuvo-realtime", [session = std::move(session)]() mutable { realtime_worker_main(std::move(session)); });
  if (!realtime) {
    // The session went with the failed thread: its queue, and the first batch with it, is closed.
    worker->commands.release();
    return std::unexpected(realtime.error());
  }
  worker->realtime_thread.emplace(std::move(*realtime));

  worker->wait_stop = std::make_shared<std::atomic<bool>>(false);
  auto wait = base::NamedThread::spawn(
      "zuvo-realtime-wait", [stop = worker->wait_stop, source, sender = CommandSender(worker->commands)]() mutable {
        realtime_wait_loop(std::move(stop), std::move(source), std::move(sender));
      });
  if (!wait) {
    // Without our sender the queue closes and the session finishes on its own.
    return std::unexpected(wait.error());
  }
  worker->wait_thread.emplace(std::move(*wait));
  return worker;
}

}  // namespace zuvo::dictation_runtime
