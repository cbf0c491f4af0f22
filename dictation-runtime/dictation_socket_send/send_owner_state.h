#pragma once
// Inside the send owner: the state behind its mutex and the rules every operation shares, for
// the take-side operations and the writer side. Not for other users.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "dictation-runtime/dictation_socket_send/send_owner.h"

namespace zuvo::dictation_runtime::detail {

struct OutboundFrame {
  std::string payload;
  FrameKind kind = FrameKind::audio;
};

struct UnsettledEntry {
  std::optional<std::string> payload;  // none once the writer took it out (always none for a claim)
  std::uint64_t length = 0;
  bool claim = false;  // settled only by the take side
  FrameKind kind = FrameKind::audio;
};

inline constexpr std::uint64_t kSequenceExhausted = UINT64_MAX;

struct SendOwnerState {
  std::optional<std::uint64_t> writer;
  std::optional<CaptureIdentityEnvelopeV1> bound_take;
  std::string take_id;
  std::deque<OutboundFrame> frame_queue;
  std::uint64_t queued_audio_bytes = 0;
  std::map<std::uint64_t, UnsettledEntry> unsettled;
  std::uint64_t unsettled_audio_bytes = 0;
  std::uint64_t handed_audio_bytes = 0;
  std::uint64_t written_audio_bytes = 0;
  std::uint64_t dropped_audio_bytes = 0;
  std::uint64_t next_sequence = 1;
  // None is ever cleared.
  bool connected = false;
  bool start_admitted = false;
  bool stop_admitted = false;
  bool start_sent = false;
  bool admission_closed = false;
  bool attach_closed = false;
  bool owner_lost = false;
  bool transport_ended = false;
  bool transport_end_confirmed = false;
  bool send_failed = false;
  bool sealed = false;

  bool drained() const { return transport_ended && transport_end_confirmed && unsettled.empty() && !writer; }
  // Unsent frames go; their audio counts as dropped.
  void discard_queue();
  // Everything closes unless the owner is drained.
  void lose_owner();
  // Accepted or refused; a refused payload is dropped.
  bool queue_frame(FrameKind kind, std::string payload);
  // Settles the entry `number` (shared with the writer side); none when nothing was settled.
  std::optional<FrameKind> settle(std::uint64_t number, bool ok);
  SendOwnerStatus status() const;
};

struct SendOwnerShared {
  std::mutex mutex;
  SendOwnerState state;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

}  // namespace zuvo::dictation_runtime::detail
