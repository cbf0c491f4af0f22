#include "desktop/wasapi_input/owner_thread.h"

#include <limits>
#include <utility>

#include "desktop/wasapi_input/normalizer.h"

namespace zuvo::desktop::wasapi_input {
namespace {

thread_local std::uint64_t t_callback_capture = 0;

// States the owner's own moves never replace.
bool settled(CaptureStateKind kind) {
  return kind == CaptureStateKind::Failed || kind == CaptureStateKind::Ended;
}

struct OpenSegment {
  std::shared_ptr<SegmentRecord> record;
  std::uint64_t generation = 0;
  std::optional<PacketNormaliser> normaliser;  // none until the format is known
  EndRequest request = EndRequest::none;
  std::uint64_t boundary = 0;
};

class Owner final : public CaptureEventSink {
 public:
  Owner(CapturePtr capture, CaptureSelection selection, ConsumerCallback callback,
        ClientFactory factory)
      : cap_(std::move(capture)),
        selection_(std::move(selection)),
        callback_(std::move(callback)),
        factory_(std::move(factory)) {}

  void run() {
    {
      std::unique_lock lock(cap_->mu);
      cap_->cv.wait(lock, [&] { return cap_->start_permitted || cap_->start_cancelled; });
      if (cap_->start_cancelled) return;
    }
    for (;;) {
      std::deque<OwnerCommand> taken;
      {
        std::unique_lock lock(cap_->mu);
        if (!system_) cap_->cv.wait(lock, [&] { return !cap_->commands.empty(); });
        taken.swap(cap_->commands);
      }
      for (auto& command : taken) handle(command);
      if (stop_requested_ && !shutdown_done_) {
        if (shutdown()) return;
      } else if (started_ && !shutdown_done_) {
        packet_step();
      } else {
        std::unique_lock lock(cap_->mu);
        cap_->cv.wait(lock, [&] { return !cap_->commands.empty(); });
      }
    }
  }

  void emit(CaptureEvent event) override {
    if (!callback_) return;
    const std::uint64_t previous = std::exchange(t_callback_capture, cap_->id);
    try {
      callback_(std::move(event));
    } catch (...) {
      t_callback_capture = previous;
      callback_faulted();
      return;
    }
    t_callback_capture = previous;
  }

 private:
  void callback_faulted() {
    {
      std::lock_guard lock(cap_->mu);
      if (!cap_->closing) cap_->commands.emplace_back(CloseCommand{});
      cap_->closing = true;
      if (!settled(cap_->state.kind)) cap_->state = {CaptureStateKind::Closing, {}};
      cap_->callback_faulted = true;
    }
    cap_->cv.notify_all();
    cap_->control->wake();
  }

  bool closing() {
    std::lock_guard lock(cap_->mu);
    return cap_->closing;
  }

  void handle(OwnerCommand& command) {
    if (auto* prepare = std::get_if<PrepareCommand>(&command)) {
      auto result = prepare_step();
      prepare->reply.send(result);
      if (!result) fail(result.error());
    } else if (std::holds_alternative<StartCommand>(command)) {
      start();
    } else if (auto* begin = std::get_if<BeginSegmentCommand>(&command)) {
      begin_segment(*begin);
    } else if (auto* end = std::get_if<EndSegmentCommand>(&command)) {
      end_segment(*end);
    } else if (std::holds_alternative<CloseCommand>(command)) {
      finish_segment(false);
      stop_requested_ = true;
    }
  }

  CaptureResult<PacketNormaliser> make_normaliser(const MixFormat& format, std::uint64_t generation) {
    auto made = new_normaliser(format, generation, selection_.channel.has_value(),
                               selection_.channel.value_or(0));
    if (!made) return std::unexpected(CaptureError::invalid("normalizer_format"));
    return made;
  }

  CaptureResult<PreparedCapture> prepare_step() {
    if (prepared_) return *prepared_;
    if (closing()) return std::unexpected(CaptureError::closed());
    if (!factory_) return std::unexpected(CaptureError::invalid("second_prepare"));
    ClientFactory factory = std::move(factory_);
    factory_ = nullptr;
    auto made = factory(cap_->control);
    if (!made) return std::unexpected(made.error());
    system_ = std::move(*made);

    auto prepared = system_->prepare(selection_);
    if (!prepared) return std::unexpected(prepared.error());
    if (!check_mix_format(prepared->mix_format)) {
      return std::unexpected(CaptureError::invalid("mix_format"));
    }
    if (!segment_) {
      // Refuse a format the resampler cannot take before any segment needs it.
      if (auto probe = make_normaliser(prepared->mix_format, 0); !probe) {
        return std::unexpected(probe.error());
      }
    } else if (!segment_->normaliser) {
      auto normaliser = make_normaliser(prepared->mix_format, segment_->generation);
      if (!normaliser) return std::unexpected(normaliser.error());
      segment_->normaliser.emplace(std::move(*normaliser));
    }
    prepared_ = *prepared;
    {
      std::lock_guard lock(cap_->mu);
      cap_->prepared = *prepared;
    }
    return *prepared;
  }

  void start() {
    if (closing()) return;
    if (auto prepared = prepare_step(); !prepared) {
      fail(prepared.error());
      return;
    }
    if (closing()) {
      stop_requested_ = true;
      return;
    }
    if (auto started = system_->start(); !started) {
      fail(started.error());
      return;
    }
    bool running = false;
    {
      std::lock_guard lock(cap_->mu);
      if (cap_->closing) {
        stop_requested_ = true;
      } else {
        cap_->state = {CaptureStateKind::Running, {}};
        running = true;
      }
    }
    cap_->cv.notify_all();
    if (running) {
      emit(CaptureStarted{*prepared_, cap_->key});
      started_ = true;
    }
  }

  void begin_segment(BeginSegmentCommand& begin) {
    if (segment_) {
      // The caller side allows one pending segment, so this breaks the owner's own rule.
      fail(CaptureError::busy());
      finish(OpenSegment{begin.record, begin.generation, std::nullopt, EndRequest::none, 0}, false);
      return;
    }
    segment_.emplace(OpenSegment{begin.record, begin.generation, std::nullopt, EndRequest::none, 0});
    if (!prepared_) return;
    if (!check_mix_format(prepared_->mix_format)) {
      fail(CaptureError::invalid("mix_format"));
      return;
    }
    auto normaliser = make_normaliser(prepared_->mix_format, begin.generation);
    if (!normaliser) {
      fail(normaliser.error());
      return;
    }
    segment_->normaliser.emplace(std::move(*normaliser));
  }

  void end_segment(const EndSegmentCommand& end) {
    if (!segment_ || segment_->generation != end.generation) return;
    if (end.kind == SegmentEnd::abort) {
      segment_->request = EndRequest::abort;
      finish_segment(false);
      return;
    }
    if (segment_->request == EndRequest::boundary && segment_->boundary != end.boundary_ns) {
      fail(CaptureError::invalid("stop_boundary"));
      return;
    }
    segment_->request = EndRequest::boundary;
    segment_->boundary = end.boundary_ns;
    // A boundary inside audio already delivered ends the segment now.
    const auto& n = segment_->normaliser;
    if (n && n->continuous() && n->first_known() && n->end_known() &&
        n->first_time() <= end.boundary_ns && end.boundary_ns <= n->expected_end()) {
      finish_segment(true);
    }
  }

  void packet_step() {
    auto outcome = system_->wait();
    if (!outcome) {
      fail(outcome.error());
      return;
    }
    if (*outcome == WaitOutcome::woken) return;
    if (*outcome == WaitOutcome::endpoint_changed) {
      emit(EndpointNotice{});
      return;
    }
    for (;;) {
      {
        std::lock_guard lock(cap_->mu);
        if (!cap_->commands.empty()) return;  // commands go between packets
      }
      auto packet = system_->next_packet();
      if (!packet) {
        fail(packet.error());
        return;
      }
      if (!*packet) return;
      if (!handle_packet(**packet)) return;
    }
  }

  // False when the packet failed the capture.
  bool handle_packet(const CapturePacket& packet) {
    const bool time_valid = packet.counter_position <= std::numeric_limits<std::uint64_t>::max() / 100 &&
                            (packet.flags & kPacketTimestampError) == 0;
    const auto bare_event = [&] {
      return Packet{segment_.has_value(), segment_ ? segment_->generation : 0, time_valid,
                    packet.counter_position * 100, cap_->key, packet.device_position,
                    packet.counter_position, packet.frames, 0, packet.flags};
    };
    const auto released = [&] {
      if (packet.release_status) return true;
      fail(packet.release_status.error());
      return false;
    };
    if (!packet.data) {
      emit(bare_event());
      fail(packet.data.error());
      return false;
    }
    if (packet.frames == 0) return released();
    if (!segment_) {
      emit(bare_event());
      return released();
    }
    // Begun before the format was known: its audio starts with the next packet.
    if (!segment_->normaliser) return released();
    auto pushed = normaliser_push(*segment_->normaliser, packet, cap_->key,
                                  segment_->request == EndRequest::boundary, segment_->boundary, *this);
    if (!pushed) {
      fail(pushed.error());
      return false;
    }
    if (*pushed == PushOutcome::boundary_reached) finish_segment(true);
    if (*pushed == PushOutcome::after_boundary) finish_segment(false);
    return true;
  }

  void fail(const CaptureError& error) {
    {
      std::lock_guard lock(cap_->mu);
      cap_->closing = true;
      if (!settled(cap_->state.kind)) cap_->state = {CaptureStateKind::Closing, {}};
      cap_->failed = true;
    }
    cap_->cv.notify_all();
    emit(CaptureFailed{error});
    {
      std::lock_guard lock(cap_->mu);
      cap_->closing = true;
    }
    finish_segment(false);
    stop_requested_ = true;
  }

  void finish_segment(bool reached) {
    if (!segment_) return;
    OpenSegment segment = std::move(*segment_);
    segment_.reset();
    finish(std::move(segment), reached);
  }

  void spoil_if_faulted(SegmentSummary& summary) {
    std::lock_guard lock(cap_->mu);
    if (cap_->failed || cap_->callback_faulted) {
      summary.clean = false;
      summary.boundary_reached_clean = false;
    }
  }

  void finish(OpenSegment segment, bool reached) {
    SegmentSummary summary;
    if (segment.normaliser) {
      summary = flush_normaliser(*segment.normaliser, segment.request, segment.boundary, reached,
                                 cap_->key, *this);
    } else {
      summary.boundary_requested = segment.request == EndRequest::boundary;
      summary.boundary_ns = summary.boundary_requested ? segment.boundary : 0;
      summary.capture_key = cap_->key;
      summary.generation = segment.generation;
    }
    if (segment.request == EndRequest::abort) {
      summary.boundary_requested = false;
      summary.boundary_reached = false;
      summary.boundary_reached_clean = false;
    }
    spoil_if_faulted(summary);
    emit(SegmentFinished{summary});
    spoil_if_faulted(summary);  // the callback may have thrown on that very event
    {
      // Cleared before the result shows, so a caller woken by it can begin the next segment.
      std::lock_guard lock(cap_->mu);
      if (cap_->pending_segment == segment.generation) cap_->pending_segment.reset();
    }
    {
      std::lock_guard lock(segment.record->result_mu);
      segment.record->result = summary;
    }
    segment.record->result_cv.notify_all();
  }

  // True when the capture ended; false when the device refused to stop or close.
  bool shutdown() {
    std::deque<OwnerCommand> taken;
    {
      std::lock_guard lock(cap_->mu);
      cap_->closing = true;
      if (!settled(cap_->state.kind)) cap_->state = {CaptureStateKind::Closing, {}};
      taken.swap(cap_->commands);
    }
    for (auto& command : taken) {
      if (auto* prepare = std::get_if<PrepareCommand>(&command)) {
        prepare->reply.send(std::unexpected(CaptureError::closed()));
      } else if (auto* begin = std::get_if<BeginSegmentCommand>(&command)) {
        finish(OpenSegment{begin->record, begin->generation, std::nullopt, EndRequest::none, 0}, false);
      }
    }
    finish_segment(false);
    if (system_) {
      CaptureStatus stopped = system_->stop();
      if (stopped) stopped = system_->close();
      if (!stopped) {
        {
          std::lock_guard lock(cap_->mu);
          cap_->state = {CaptureStateKind::Failed, stopped.error()};
        }
        cap_->cv.notify_all();
        shutdown_done_ = true;
        return false;
      }
    }
    cap_->control->clear_wake();
    system_.reset();
    emit(CaptureEnded{cap_->key});
    callback_ = nullptr;
    return true;
  }

  CapturePtr cap_;
  CaptureSelection selection_;
  ConsumerCallback callback_;
  ClientFactory factory_;
  std::unique_ptr<CaptureSystem> system_;
  std::optional<PreparedCapture> prepared_;
  std::optional<OpenSegment> segment_;
  bool started_ = false;
  bool stop_requested_ = false;
  bool shutdown_done_ = false;
};

}  // namespace

std::uint64_t current_callback_capture() { return t_callback_capture; }

void run_owner_thread(CapturePtr capture, CaptureSelection selection, ConsumerCallback callback,
                      ClientFactory factory) {
  Owner owner(std::move(capture), std::move(selection), std::move(callback), std::move(factory));
  owner.run();
}

void run_join_thread(base::NamedThread& owner, const CapturePtr& capture) {
  const bool panicked = !owner.join();
  // Out of the registry before the end shows, so a caller who saw it can open a capture again.
  unregister_capture(capture->id);
  {
    std::lock_guard lock(capture->mu);
    if (panicked) {
      capture->state = {CaptureStateKind::Failed, CaptureError::invalid("worker_panicked")};
      capture->failed = true;
    } else if (capture->state.kind != CaptureStateKind::Ended) {
      capture->state = {CaptureStateKind::Ended, {}};
    }
  }
  capture->cv.notify_all();
}

}  // namespace zuvo::desktop::wasapi_input
