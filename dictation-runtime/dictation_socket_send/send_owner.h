#pragma once
// The sending side of one dictation take: the one place where its frames wait between the take
// and the realtime socket. The take side binds the take, admits the start message, audio and the
// stop, in that order and within fixed memory limits; the socket's writer takes the frames out
// one at a time and settles each. Refusals are answered as false (or none) and change nothing
// unless stated; a refused audio or stop admission closes admission and drops every unsent frame.
//
// Every operation takes the owner's one mutex for its whole run and never waits while holding
// it. Before that mutex, each operation but `retire_when_drained` and `wait_progress` asks the
// runtime whether the owner's invocation still lives: when it does not and the owner is not
// drained, the owner is lost (everything closes, queued audio counts as dropped). Thread-safe;
// shared through std::shared_ptr by the take, the socket control and the socket.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "base/error.h"
#include "dictation-runtime/lib/dictation_runtime.h"
#include "dictation-runtime/lib/invocation.h"
#include "dictation-runtime/lib/runtime_error.h"
#include "dictation-runtime/session_store/capture_identity.h"

namespace zuvo::dictation_runtime {

enum class FrameKind : std::uint8_t {
  start = 0,  // the start message, sent as a text message
  audio = 1,  // raw audio bytes, sent as a binary message
  stop = 2,   // {"type":"stop"}, sent as a text message
  claim = 3,  // an unsettled entry that only holds the owner open; never queued or written
};

inline constexpr std::size_t kMaxQueuedFrames = 512;
inline constexpr std::uint64_t kMaxQueuedAudioBytes = 524288;
inline constexpr std::size_t kMaxPayloadBytes = 524288;
inline constexpr std::size_t kAudioCoalesceBytes = 32768;
inline constexpr std::size_t kMaxStartMessageBytes = 131072;
inline constexpr std::size_t kMaxTakeIdBytes = 128;
inline constexpr std::size_t kMaxUnsettledEntries = 512;
inline constexpr std::uint64_t kMaxUnsettledAudioBytes = 524288;
inline constexpr std::string_view kStopFrame = R"({"type":"stop"})";

struct SendOwnerStatus {
  std::uint64_t queued_audio_bytes = 0;
  std::size_t queued_frames = 0;
  std::uint64_t unsettled_audio_bytes = 0;
  std::size_t unsettled_entries = 0;
  std::uint64_t handed_audio_bytes = 0;
  std::uint64_t written_audio_bytes = 0;
  std::uint64_t dropped_audio_bytes = 0;
  bool take_bound = false;
  bool start_admitted = false;
  bool start_sent = false;
  bool admission_closed = false;
  bool connected = false;
  bool send_failed = false;
  bool sealed = false;
  bool attach_closed = false;
  bool owner_lost = false;
  bool transport_ended = false;
  bool transport_end_confirmed = false;
  bool drained = false;           // both transport flags, no unsettled entry, no writer
  bool only_claims_left = false;  // no writer, both transport flags, every unsettled entry a claim
  friend bool operator==(const SendOwnerStatus&, const SendOwnerStatus&) = default;
};

// The identity check a bound take must pass: nothing, or the failure's code.
using CaptureIdentityCheck = std::function<base::Status(const CaptureIdentityEnvelopeV1&)>;

namespace detail {
struct SendOwnerShared;
}
class WakeOneSignal;

class SendOwner {
 public:
  // Use open_send_owner.
  SendOwner(InvocationHandle invocation, std::shared_ptr<detail::SendOwnerShared> shared,
            std::shared_ptr<WakeOneSignal> drained, std::shared_ptr<WakeOneSignal> progress,
            CaptureIdentityCheck check);
  SendOwner(const SendOwner&) = delete;
  SendOwner& operator=(const SendOwner&) = delete;
  ~SendOwner();

  // The invocation that stands for the owner's life on its runtime.
  const InvocationHandle& owner_invocation() const { return invocation_; }

  // For the writer side and the operations below.
  detail::SendOwnerShared& shared() const { return *shared_; }
  WakeOneSignal& drained_signal() const { return *drained_; }
  WakeOneSignal& progress_signal() const { return *progress_; }
  const CaptureIdentityCheck& identity_check() const { return check_; }

 private:
  InvocationHandle invocation_;
  std::shared_ptr<detail::SendOwnerShared> shared_;
  std::shared_ptr<WakeOneSignal> drained_;
  std::shared_ptr<WakeOneSignal> progress_;
  CaptureIdentityCheck check_;
};

// Registers the owner's invocation on `runtime` and submits the task that waits until the owner
// is drained; a runtime failure is passed on as it is. `check` judges the envelope given to
// bind_take. Reentrant on a runtime thread.
std::expected<std::shared_ptr<SendOwner>, RuntimeError> open_send_owner(const DictationRuntime& runtime,
                                                                       CaptureIdentityCheck check);

// Once only, before admission or attach closed and before the transport ended; the take id is 1
// to 128 bytes without NUL; the envelope is a canonical capture that passes the identity check.
bool bind_take(SendOwner& owner, CaptureIdentityEnvelopeV1 envelope, std::string take_id);
// After bind_take, once: a JSON object of 1 to 131,072 bytes whose `type` is "start" and whose
// `takeId` is the bound take id. Queued first.
bool admit_start(SendOwner& owner, std::string text);
// Refused once the transport ended or attach is closed.
bool mark_connected(SendOwner& owner);
// Between the start and the stop. Empty bytes are accepted and queue nothing. Coalesces into the
// last queued audio frame while it stays within 32,768 bytes. A refusal by the limits closes
// admission and drops the queue.
bool admit_audio(SendOwner& owner, std::string bytes);
// After the start, once; with 512 frames queued it closes admission and drops the queue instead.
bool admit_stop(SendOwner& owner);
// Closes admission and drops the queue; answers whether the start frame was already handed out.
bool close_admission(SendOwner& owner);
// Closes admission and attach and drops the queue.
void close_owner(SendOwner& owner);
// An unsettled entry that keeps the owner from being drained: (true, claim number), or
// (false, 0) once attach is closed, the transport ended, 512 entries are unsettled or the
// numbers are exhausted.
std::pair<bool, std::uint64_t> claim_send_owner(SendOwner& owner);
// Settles the claim `number` (ok false marks the send failed); none when it names no claim.
std::optional<FrameKind> release_claim(SendOwner& owner, std::uint64_t number, bool ok);
// Ends the transport of an owner that never connected and holds nothing but claims.
bool finish_unconnected(SendOwner& owner);
void mark_sealed(SendOwner& owner);
SendOwnerStatus send_owner_status(SendOwner& owner);
// False at once when another thread holds the owner's mutex or the owner is not drained;
// otherwise ends the owner's invocation, waiting at most `limit` (cancel_and_wait).
std::expected<bool, RuntimeError> retire_when_drained(SendOwner& owner, std::chrono::milliseconds limit);
// Completes at the next progress signal (a permit stored since the last wait counts). Rereads
// are the caller's: one wake may stand for several changes.
boost::asio::awaitable<void> wait_progress(std::shared_ptr<SendOwner> owner);

}  // namespace zuvo::dictation_runtime
