#include "desktop/wasapi_input/owner.h"

#include <atomic>
#include <limits>
#include <list>
#include <map>
#include <string>

#include "base/named_thread.h"
#include "desktop/wasapi_input/owner_state.h"
#include "desktop/wasapi_input/owner_thread.h"
#include "desktop/wasapi_input/system.h"

namespace zuvo::desktop::wasapi_input {
namespace {

constexpr std::uint64_t kLastId = std::numeric_limits<std::uint64_t>::max();

// The process-wide registry and the join threads live as long as the process: a capture left
// open at exit must not hold the exit up.
struct Registry {
  std::mutex mu;
  std::map<std::uint64_t, CapturePtr> captures;
  std::atomic<std::uint64_t> next_id{1};
};

Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// Join threads cannot join themselves; finished ones are joined by the next open.
class JoinThreads {
 public:
  void keep(base::NamedThread thread, std::shared_ptr<std::atomic<bool>> done) {
    std::lock_guard lock(mu_);
    threads_.push_back({std::move(thread), std::move(done)});
  }
  void reap() {
    std::list<Entry> finished;
    {
      std::lock_guard lock(mu_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        auto next = std::next(it);
        if (it->done->load()) finished.splice(finished.end(), threads_, it);
        it = next;
      }
    }
  }

 private:
  struct Entry {
    base::NamedThread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu_;
  std::list<Entry> threads_;
};

JoinThreads& join_threads() {
  static auto* j = new JoinThreads;
  return *j;
}

// Waits on `cv` until `ready`; false when the timeout passed first. A deadline beyond the clock's
// range waits without limit.
template <class Lock, class Pred>
bool wait_for(std::condition_variable& cv, Lock& lock, Timeout timeout, Pred ready) {
  const auto now = std::chrono::steady_clock::now();
  if (timeout > std::chrono::steady_clock::time_point::max() - now) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_until(lock, now + timeout, ready);
}

bool inside_callback() { return current_callback_capture() != 0; }

CaptureStatus submit_command(const CapturePtr& capture, OwnerCommand command) {
  {
    std::lock_guard lock(capture->mu);
    if (capture->state.kind == CaptureStateKind::Ended) return std::unexpected(CaptureError::closed());
    if (capture->commands.size() >= kMaxQueuedCommands) return std::unexpected(CaptureError::busy());
    capture->commands.push_back(std::move(command));
  }
  capture->cv.notify_all();
  capture->control->wake();
  return {};
}

}  // namespace

void PrepareReply::send(CaptureResult<PreparedCapture> result) {
  {
    std::lock_guard lock(mu_);
    if (result_ || dropped_) return;
    result_ = std::move(result);
  }
  cv_.notify_all();
}

void PrepareReply::drop() {
  {
    std::lock_guard lock(mu_);
    dropped_ = true;
  }
  cv_.notify_all();
}

CaptureResult<PreparedCapture> PrepareReply::wait(Timeout timeout) {
  std::unique_lock lock(mu_);
  wait_for(cv_, lock, timeout, [&] { return result_.has_value() || dropped_; });
  if (result_) return *result_;
  return std::unexpected(CaptureError::unconfirmed_timeout());
}

void unregister_capture(std::uint64_t id) {
  CapturePtr removed;  // released outside the registry lock
  std::lock_guard lock(registry().mu);
  if (auto it = registry().captures.find(id); it != registry().captures.end()) {
    removed = std::move(it->second);
    registry().captures.erase(it);
  }
}

ClientFactory wasapi_client_factory(std::shared_ptr<os::Microphones> microphones) {
  return [microphones = std::move(microphones)](std::shared_ptr<CaptureControl> control) {
    return wasapi_capture_thread_setup(std::move(control), microphones);
  };
}

std::uint64_t capture_id(const CaptureHandle& capture) { return capture.id; }
std::uint64_t capture_key(const CaptureHandle& capture) { return capture.key; }

std::size_t live_captures() {
  std::lock_guard lock(registry().mu);
  return registry().captures.size();
}

CaptureResult<CapturePtr> open_capture(const CaptureSelection& selection, std::uint64_t capture_key,
                                       ConsumerCallback callback, ClientFactory factory) {
  const bool bad_endpoint = selection.endpoint_id && (selection.endpoint_id->empty() ||
                                                      selection.endpoint_id->size() > kMaxEndpointIdBytes);
  const bool bad_channel = selection.channel && *selection.channel > kMaxChannelIndex;
  if (capture_key == 0 || bad_endpoint || bad_channel) {
    return std::unexpected(CaptureError::invalid("selection"));
  }
  join_threads().reap();

  CapturePtr capture;
  {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    if (r.captures.size() >= kMaxCaptures) return std::unexpected(CaptureError::busy());
    std::uint64_t id = r.next_id.load();
    do {
      if (id == kLastId) return std::unexpected(CaptureError::busy());
    } while (!r.next_id.compare_exchange_weak(id, id + 1));
    capture = std::make_shared<CaptureHandle>(std::make_shared<CaptureControl>(), id, capture_key);
    r.captures.emplace(id, capture);
  }
  const std::string id_text = std::to_string(capture->id);

  auto owner = base::NamedThread::spawn(
      "zuvo-wasapi-" + id_text,
      [capture, selection, callback = std::move(callback), factory = std::move(factory)]() mutable {
        run_owner_thread(std::move(capture), std::move(selection), std::move(callback),
                         std::move(factory));
      });
  if (!owner) {
    unregister_capture(capture->id);
    return std::unexpected(CaptureError::busy());
  }
  auto owner_slot = std::make_shared<base::NamedThread>(std::move(*owner));
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto joiner = base::NamedThread::spawn("zuvo-wasapi-join-" + id_text, [owner_slot, capture, done] {
    run_join_thread(*owner_slot, capture);
    done->store(true);
  });
  if (!joiner) {
    {
      std::lock_guard lock(capture->mu);
      capture->start_cancelled = true;
    }
    capture->cv.notify_all();
    unregister_capture(capture->id);
    owner_slot.reset();  // the owner ends at its gate; this joins it
    return std::unexpected(CaptureError::busy());
  }
  join_threads().keep(std::move(*joiner), std::move(done));
  {
    std::lock_guard lock(capture->mu);
    capture->start_permitted = true;
  }
  capture->cv.notify_all();
  return capture;
}

CaptureResult<PreparedCapture> prepare_capture(const CapturePtr& capture, Timeout timeout) {
  auto reply = std::make_shared<PrepareReply>();
  if (auto queued = submit_command(capture, PrepareCommand{PrepareSender(reply)}); !queued) {
    return std::unexpected(queued.error());
  }
  if (inside_callback()) return std::unexpected(CaptureError::busy());
  return reply->wait(timeout);
}

CaptureStatus start_capture(const CapturePtr& capture) {
  if (auto refusal = capture->control->standing_refusal()) return std::unexpected(*refusal);
  {
    std::lock_guard lock(capture->mu);
    switch (capture->state.kind) {
      case CaptureStateKind::Idle:
        capture->state = {CaptureStateKind::Starting, {}};
        capture->commands.emplace_back(StartCommand{});
        break;
      case CaptureStateKind::Starting:
      case CaptureStateKind::Running:
        return {};
      default:
        return std::unexpected(CaptureError::closed());
    }
  }
  capture->cv.notify_all();
  capture->control->wake();
  return {};
}

CaptureResult<CaptureSegment> begin_segment(const CapturePtr& capture, std::uint64_t generation) {
  if (auto refusal = capture->control->standing_refusal()) return std::unexpected(*refusal);
  auto record = std::make_shared<SegmentRecord>();
  {
    std::lock_guard lock(capture->mu);
    if (capture->closing || capture->state.kind == CaptureStateKind::Ended) {
      return std::unexpected(CaptureError::closed());
    }
    if (generation == 0 || generation <= capture->last_generation) {
      return std::unexpected(CaptureError::invalid("segment_generation"));
    }
    if (capture->pending_segment || capture->commands.size() >= kMaxQueuedCommands) {
      return std::unexpected(CaptureError::busy());
    }
    capture->pending_segment = generation;
    capture->last_generation = generation;
    capture->commands.emplace_back(BeginSegmentCommand{record, generation});
  }
  capture->cv.notify_all();
  capture->control->wake();
  return CaptureSegment{capture, std::move(record), generation};
}

CaptureStatus end_segment(const CaptureSegment& segment, SegmentEnd kind, std::uint64_t boundary_ns) {
  auto& record = *segment.record;
  {
    std::lock_guard lock(record.result_mu);
    if (record.result) return {};
  }
  std::lock_guard request_lock(record.request_mu);
  if (kind == SegmentEnd::boundary && record.request &&
      (*record.request == SegmentEnd::abort || record.request_boundary != boundary_ns)) {
    return std::unexpected(CaptureError::invalid("stop_boundary"));
  }
  const std::uint64_t boundary = kind == SegmentEnd::boundary ? boundary_ns : 0;
  if (auto queued = submit_command(segment.capture, EndSegmentCommand{kind, boundary, segment.generation});
      !queued) {
    return queued;
  }
  record.request = kind;
  if (kind == SegmentEnd::boundary) record.request_boundary = boundary;
  return {};
}

CaptureStatus abort_segment(const CaptureSegment& segment) {
  return end_segment(segment, SegmentEnd::abort, 0);
}

CaptureResult<SegmentSummary> abort_segment_and_wait(const CaptureSegment& segment, Timeout timeout) {
  if (auto aborted = abort_segment(segment); !aborted) return std::unexpected(aborted.error());
  return wait_segment_result(segment, timeout);
}

CaptureResult<SegmentSummary> wait_segment_result(const CaptureSegment& segment, Timeout timeout) {
  if (inside_callback()) return std::unexpected(CaptureError::busy());
  auto& record = *segment.record;
  std::unique_lock lock(record.result_mu);
  if (!wait_for(record.result_cv, lock, timeout, [&] { return record.result.has_value(); })) {
    return std::unexpected(CaptureError::unconfirmed_timeout());
  }
  return *record.result;
}

void close_capture(const CapturePtr& capture) {
  {
    std::lock_guard lock(capture->mu);
    if (capture->state.kind == CaptureStateKind::Ended) return;
    if (!capture->closing) {
      capture->closing = true;
      if (capture->state.kind != CaptureStateKind::Failed) {
        capture->state = {CaptureStateKind::Closing, {}};
      }
      capture->commands.emplace_back(CloseCommand{});
    }
  }
  capture->cv.notify_all();
  capture->control->wake();
}

CaptureStatus wait_capture(const CapturePtr& capture, Timeout timeout, bool until_end) {
  if (inside_callback()) return std::unexpected(CaptureError::busy());
  std::unique_lock lock(capture->mu);
  const auto decided = [&] {
    const auto kind = capture->state.kind;
    return (kind == CaptureStateKind::Running && !until_end) || kind == CaptureStateKind::Failed ||
           kind == CaptureStateKind::Ended;
  };
  if (!wait_for(capture->cv, lock, timeout, decided)) {
    return std::unexpected(CaptureError::unconfirmed_timeout());
  }
  switch (capture->state.kind) {
    case CaptureStateKind::Failed:
      return std::unexpected(capture->state.error);
    case CaptureStateKind::Ended:
      if (until_end) return {};
      return std::unexpected(CaptureError::closed());
    default:
      return {};
  }
}

CaptureStatus close_capture_and_wait(const CapturePtr& capture, Timeout timeout) {
  close_capture(capture);
  return wait_capture(capture, timeout, true);
}

CaptureResult<CaptureState> capture_state(const CapturePtr& capture) {
  CaptureState state;
  {
    std::lock_guard lock(capture->mu);
    state = capture->state;
  }
  if (state.kind != CaptureStateKind::Ended) {
    if (auto refusal = capture->control->standing_refusal()) return std::unexpected(*refusal);
  }
  return state;
}

std::string capture_error_text(const CaptureError& error) { return error.text(); }

}  // namespace zuvo::desktop::wasapi_input
