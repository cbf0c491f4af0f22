#include "dictation-runtime/dictation_socket_send/send_owner_writer.h"

#include <mutex>

#include "dictation-runtime/dictation_socket_send/send_owner_state.h"
#include "dictation-runtime/dictation_socket_send/wake_signal.h"

namespace zuvo::dictation_runtime {
namespace {

template <class T>
struct Step {
  T value;
  bool progressed = false;
};

// The owner's rules around every step: liveness first, the drained signal under the mutex, the
// progress signal after it.
template <class Op>
auto run_step(SendOwner& owner, Op&& op) {
  const bool live = invocation_is_live(owner.owner_invocation());
  auto& shared = owner.shared();
  std::unique_lock lock(shared.mutex);
  detail::SendOwnerState& state = shared.state;
  if (!live) state.lose_owner();
  auto step = op(state);
  if (state.drained()) owner.drained_signal().wake();
  lock.unlock();
  if (step.progressed) owner.progress_signal().wake();
  return std::move(step.value);
}

}  // namespace

std::pair<bool, std::uint64_t> attach_writer(SendOwner& owner) {
  return run_step(owner, [](detail::SendOwnerState& s) {
    using R = Step<std::pair<bool, std::uint64_t>>;
    if (s.writer || !s.connected || s.attach_closed || s.admission_closed) return R{{false, 0}};
    if (s.next_sequence == detail::kSequenceExhausted) return R{{false, 0}};
    const std::uint64_t token = s.next_sequence++;
    s.writer = token;
    return R{{true, token}};
  });
}

std::optional<HandedFrame> next_frame(SendOwner& owner, std::uint64_t token) {
  return run_step(owner, [&](detail::SendOwnerState& s) {
    using R = Step<std::optional<HandedFrame>>;
    if (s.writer != token || !s.connected || s.attach_closed || s.admission_closed) return R{std::nullopt};
    if (s.unsettled.size() >= kMaxUnsettledEntries || s.frame_queue.empty()) return R{std::nullopt};
    const detail::OutboundFrame& first = s.frame_queue.front();
    const std::uint64_t length = first.payload.size();
    if (first.kind == FrameKind::audio && s.unsettled_audio_bytes + length > kMaxUnsettledAudioBytes) {
      return R{std::nullopt};
    }
    if (s.next_sequence == detail::kSequenceExhausted) return R{std::nullopt};
    detail::OutboundFrame frame = std::move(s.frame_queue.front());
    s.frame_queue.pop_front();
    const std::uint64_t number = s.next_sequence++;
    if (frame.kind == FrameKind::start) {
      s.start_sent = true;
    } else if (frame.kind == FrameKind::audio) {
      s.queued_audio_bytes -= std::min(s.queued_audio_bytes, length);
      s.unsettled_audio_bytes += length;
      s.handed_audio_bytes = detail::saturating_add(s.handed_audio_bytes, length);
    }
    const FrameKind kind = frame.kind;
    s.unsettled.emplace(number, detail::UnsettledEntry{std::move(frame.payload), length, false, kind});
    return R{HandedFrame{number, length, kind}, true};
  });
}

std::optional<std::string> take_payload(SendOwner& owner, std::uint64_t number) {
  return run_step(owner, [&](detail::SendOwnerState& s) {
    using R = Step<std::optional<std::string>>;
    auto it = s.unsettled.find(number);
    if (it == s.unsettled.end() || !it->second.payload) return R{std::nullopt};
    std::optional<std::string> payload = std::move(it->second.payload);
    it->second.payload.reset();
    return R{std::move(payload)};
  });
}

std::optional<FrameKind> settle_frame(SendOwner& owner, std::uint64_t number, bool written) {
  return run_step(owner, [&](detail::SendOwnerState& s) {
    using R = Step<std::optional<FrameKind>>;
    auto it = s.unsettled.find(number);
    if (it == s.unsettled.end() || it->second.claim) return R{std::nullopt};
    auto kind = s.settle(number, written);
    return R{kind, kind.has_value()};
  });
}

bool detach_writer(SendOwner& owner, std::uint64_t token) {
  return run_step(owner, [&](detail::SendOwnerState& s) {
    if (s.writer != token) return Step<bool>{false};
    s.writer.reset();
    return Step<bool>{true, true};
  });
}

void transport_ended(SendOwner& owner) {
  run_step(owner, [](detail::SendOwnerState& s) {
    s.transport_ended = true;
    s.admission_closed = true;
    s.attach_closed = true;
    s.discard_queue();
    return Step<bool>{false, true};
  });
}

bool confirm_transport_ended(SendOwner& owner) {
  return run_step(owner, [](detail::SendOwnerState& s) {
    if (!s.transport_ended) return Step<bool>{false};
    s.transport_end_confirmed = true;
    return Step<bool>{true, true};
  });
}

}  // namespace zuvo::dictation_runtime
