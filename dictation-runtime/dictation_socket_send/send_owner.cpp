#include "dictation-runtime/dictation_socket_send/send_owner.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "dictation-runtime/dictation_socket_send/send_owner_state.h"
#include "dictation-runtime/dictation_socket_send/wake_signal.h"

namespace zuvo::dictation_runtime {
namespace detail {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

void SendOwnerState::discard_queue() {
  dropped_audio_bytes = saturating_add(dropped_audio_bytes, queued_audio_bytes);
  frame_queue.clear();
  queued_audio_bytes = 0;
}

void SendOwnerState::lose_owner() {
  if (drained()) return;
  owner_lost = true;
  admission_closed = true;
  attach_closed = true;
  discard_queue();
}

bool SendOwnerState::queue_frame(FrameKind kind, std::string payload) {
  if (payload.size() > kMaxPayloadBytes) return false;
  if (kind != FrameKind::audio) {
    if (frame_queue.size() >= kMaxQueuedFrames) return false;
    frame_queue.push_back(OutboundFrame{std::move(payload), kind});
    return true;
  }
  const std::uint64_t length = payload.size();
  if (length == 0) return true;
  if (queued_audio_bytes + length > kMaxQueuedAudioBytes) return false;
  if (!frame_queue.empty() && frame_queue.back().kind == FrameKind::audio &&
      frame_queue.back().payload.size() + length <= kAudioCoalesceBytes) {
    frame_queue.back().payload.append(payload);
    queued_audio_bytes += length;
    return true;
  }
  if (frame_queue.size() >= kMaxQueuedFrames) return false;
  queued_audio_bytes += length;
  frame_queue.push_back(OutboundFrame{std::move(payload), FrameKind::audio});
  return true;
}

std::optional<FrameKind> SendOwnerState::settle(std::uint64_t number, bool ok) {
  auto it = unsettled.find(number);
  if (it == unsettled.end()) return std::nullopt;
  // A write cannot have succeeded for a frame the writer never took out.
  if (ok && it->second.payload.has_value()) return std::nullopt;
  const UnsettledEntry entry = std::move(it->second);
  unsettled.erase(it);
  if (entry.kind == FrameKind::audio) {
    unsettled_audio_bytes -= std::min(unsettled_audio_bytes, entry.length);
    if (ok) written_audio_bytes = saturating_add(written_audio_bytes, entry.length);
    else send_failed = true;
  } else if (!ok) {
    send_failed = true;
  }
  return entry.kind;
}

SendOwnerStatus SendOwnerState::status() const {
  SendOwnerStatus out;
  out.queued_audio_bytes = queued_audio_bytes;
  out.queued_frames = frame_queue.size();
  out.unsettled_audio_bytes = unsettled_audio_bytes;
  out.unsettled_entries = unsettled.size();
  out.handed_audio_bytes = handed_audio_bytes;
  out.written_audio_bytes = written_audio_bytes;
  out.dropped_audio_bytes = dropped_audio_bytes;
  out.take_bound = bound_take.has_value();
  out.start_admitted = start_admitted;
  out.start_sent = start_sent;
  out.admission_closed = admission_closed;
  out.connected = connected;
  out.send_failed = send_failed;
  out.sealed = sealed;
  out.attach_closed = attach_closed;
  out.owner_lost = owner_lost;
  out.transport_ended = transport_ended;
  out.transport_end_confirmed = transport_end_confirmed;
  out.drained = drained();
  if (!writer && transport_ended && transport_end_confirmed) {
    out.only_claims_left = std::ranges::all_of(unsettled, [](const auto& e) { return e.second.claim; });
  }
  return out;
}

}  // namespace detail

namespace {

struct Answer {
  bool value = false;
  bool progressed = false;
};

// The liveness rule before the mutex, the drained signal under it, the progress signal after it.
template <class Op>
auto operate(SendOwner& owner, Op&& op) {
  const bool live = invocation_is_live(owner.owner_invocation());
  auto& shared = owner.shared();
  std::unique_lock lock(shared.mutex);
  detail::SendOwnerState& state = shared.state;
  if (!live) state.lose_owner();
  auto [value, progressed] = op(state);
  if (state.drained()) owner.drained_signal().wake();
  lock.unlock();
  if (progressed) owner.progress_signal().wake();
  return value;
}

template <class T>
struct Outcome {
  T value;
  bool progressed = false;
};

// Runs the owner-lost step when the owner's task ends, also when it is dropped unfinished.
struct LoseOnDrop {
  std::shared_ptr<detail::SendOwnerShared> shared;
  explicit LoseOnDrop(std::shared_ptr<detail::SendOwnerShared> s) : shared(std::move(s)) {}
  LoseOnDrop(LoseOnDrop&&) noexcept = default;
  LoseOnDrop& operator=(LoseOnDrop&&) = delete;
  ~LoseOnDrop() {
    if (!shared) return;
    std::lock_guard lock(shared->mutex);
    shared->state.lose_owner();
  }
};

boost::asio::awaitable<void> owner_life(LoseOnDrop guard, std::shared_ptr<WakeOneSignal> drained) {
  co_await drained->wait();
  (void)guard;  // runs its step when the frame goes
}

bool valid_take_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxTakeIdBytes && id.find('\0') == std::string_view::npos;
}

bool is_start_of(std::string_view text, std::string_view take_id) {
  const auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return false;
  const auto type = value.find("type");
  if (type == value.end() || !type->is_string() || type->get_ref<const std::string&>() != "start") return false;
  const auto id = value.find("takeId");
  return id != value.end() && id->is_string() && id->get_ref<const std::string&>() == take_id;
}

}  // namespace

SendOwner::SendOwner(InvocationHandle invocation, std::shared_ptr<detail::SendOwnerShared> shared,
                     std::shared_ptr<WakeOneSignal> drained, std::shared_ptr<WakeOneSignal> progress,
                     CaptureIdentityCheck check)
    : invocation_(std::move(invocation)),
      shared_(std::move(shared)),
      drained_(std::move(drained)),
      progress_(std::move(progress)),
      check_(std::move(check)) {}

SendOwner::~SendOwner() = default;

std::expected<std::shared_ptr<SendOwner>, RuntimeError> open_send_owner(const DictationRuntime& runtime,
                                                                       CaptureIdentityCheck check) {
  auto invocation = register_invocation(runtime);
  if (!invocation) return std::unexpected(invocation.error());
  auto shared = std::make_shared<detail::SendOwnerShared>();
  auto drained = std::make_shared<WakeOneSignal>();
  auto progress = std::make_shared<WakeOneSignal>();
  // Nobody waits for the task's reply; the receiver goes at once.
  auto reply = submit_invocation<void>(*invocation, owner_life(LoseOnDrop(shared), drained));
  if (!reply) {
    cancel_invocation(*invocation);
    return std::unexpected(reply.error());
  }
  return std::make_shared<SendOwner>(std::move(*invocation), std::move(shared), std::move(drained),
                                     std::move(progress), std::move(check));
}

bool bind_take(SendOwner& owner, CaptureIdentityEnvelopeV1 envelope, std::string take_id) {
  return operate(owner, [&](detail::SendOwnerState& s) {
    if (s.bound_take || s.admission_closed || s.attach_closed || s.transport_ended) return Answer{};
    if (!valid_take_id(take_id)) return Answer{};
    if (envelope.identity_kind != IdentityKind::canonical_capture_v1) return Answer{};
    if (owner.identity_check() && !owner.identity_check()(envelope)) return Answer{};
    s.bound_take.emplace(std::move(envelope));
    s.take_id = std::move(take_id);
    return Answer{true, false};
  });
}

bool admit_start(SendOwner& owner, std::string text) {
  return operate(owner, [&](detail::SendOwnerState& s) {
    if (!s.bound_take || s.start_admitted || s.admission_closed || s.attach_closed) return Answer{};
    // The size is checked before any parsing.
    if (text.empty() || text.size() > kMaxStartMessageBytes) return Answer{};
    if (!is_start_of(text, s.take_id)) return Answer{};
    s.start_admitted = true;
    const bool accepted = s.queue_frame(FrameKind::start, std::move(text));
    return Answer{accepted, accepted};
  });
}

bool mark_connected(SendOwner& owner) {
  return operate(owner, [](detail::SendOwnerState& s) {
    if (s.transport_ended || s.attach_closed) return Answer{};
    s.connected = true;
    return Answer{true, true};
  });
}

bool admit_audio(SendOwner& owner, std::string bytes) {
  return operate(owner, [&](detail::SendOwnerState& s) {
    if (!s.start_admitted || s.stop_admitted || s.admission_closed || s.attach_closed) return Answer{};
    if (!s.queue_frame(FrameKind::audio, std::move(bytes))) {
      // A refused piece would leave a gap in the audio: nothing more of this take is sent.
      s.admission_closed = true;
      s.discard_queue();
      return Answer{};
    }
    return Answer{true, true};
  });
}

bool admit_stop(SendOwner& owner) {
  return operate(owner, [](detail::SendOwnerState& s) {
    if (!s.start_admitted || s.stop_admitted || s.admission_closed || s.attach_closed) return Answer{};
    if (s.frame_queue.size() < kMaxQueuedFrames) {
      s.frame_queue.push_back(detail::OutboundFrame{std::string(kStopFrame), FrameKind::stop});
      s.stop_admitted = true;
      return Answer{true, true};
    }
    s.admission_closed = true;
    s.discard_queue();
    return Answer{};
  });
}

bool close_admission(SendOwner& owner) {
  return operate(owner, [](detail::SendOwnerState& s) {
    s.admission_closed = true;
    s.discard_queue();
    return Answer{s.start_sent, true};
  });
}

void close_owner(SendOwner& owner) {
  operate(owner, [](detail::SendOwnerState& s) {
    s.admission_closed = true;
    s.attach_closed = true;
    s.discard_queue();
    return Answer{false, true};
  });
}

std::pair<bool, std::uint64_t> claim_send_owner(SendOwner& owner) {
  return operate(owner, [](detail::SendOwnerState& s) {
    using Claim = Outcome<std::pair<bool, std::uint64_t>>;
    if (s.attach_closed || s.transport_ended) return Claim{{false, 0}};
    if (s.unsettled.size() >= kMaxUnsettledEntries) return Claim{{false, 0}};
    if (s.next_sequence == detail::kSequenceExhausted) return Claim{{false, 0}};
    const std::uint64_t number = s.next_sequence++;
    s.unsettled.emplace(number, detail::UnsettledEntry{std::nullopt, 0, true, FrameKind::claim});
    return Claim{{true, number}};
  });
}

std::optional<FrameKind> release_claim(SendOwner& owner, std::uint64_t number, bool ok) {
  return operate(owner, [&](detail::SendOwnerState& s) {
    using Settled = Outcome<std::optional<FrameKind>>;
    auto it = s.unsettled.find(number);
    if (it == s.unsettled.end() || !it->second.claim) return Settled{std::nullopt};
    auto kind = s.settle(number, ok);
    return Settled{kind, kind.has_value()};
  });
}

bool finish_unconnected(SendOwner& owner) {
  return operate(owner, [](detail::SendOwnerState& s) {
    if (s.connected) return Answer{};
    if (!std::ranges::all_of(s.unsettled, [](const auto& e) { return e.second.claim; })) return Answer{};
    s.transport_ended = true;
    s.transport_end_confirmed = true;
    s.admission_closed = true;
    s.attach_closed = true;
    s.discard_queue();
    return Answer{true, true};
  });
}

void mark_sealed(SendOwner& owner) {
  operate(owner, [](detail::SendOwnerState& s) {
    s.sealed = true;
    return Answer{false, true};
  });
}

SendOwnerStatus send_owner_status(SendOwner& owner) {
  return operate(owner, [](detail::SendOwnerState& s) { return Outcome<SendOwnerStatus>{s.status()}; });
}

std::expected<bool, RuntimeError> retire_when_drained(SendOwner& owner, std::chrono::milliseconds limit) {
  const auto began = std::chrono::steady_clock::now();
  std::unique_lock lock(owner.shared().mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  const bool drained = owner.shared().state.drained();
  lock.unlock();
  if (!drained) return false;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  return cancel_and_wait(owner.owner_invocation(), std::max(limit - spent, std::chrono::milliseconds(0)));
}

boost::asio::awaitable<void> wait_progress(std::shared_ptr<SendOwner> owner) {
  co_await owner->progress_signal().wait();
}

}  // namespace zuvo::dictation_runtime
