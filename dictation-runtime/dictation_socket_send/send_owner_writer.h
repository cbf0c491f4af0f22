#pragma once
// The writer side of the send owner: the realtime line's one writer takes the take's frames out
// in queue order, one at a time, writes each and settles it; the line reports its own end. Each
// operation holds the owner's mutex for its whole run, like the take-side ones (send_owner.h).
// Refusals are answered as false or none and change nothing. Thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "dictation-runtime/dictation_socket_send/send_owner.h"

namespace zuvo::dictation_runtime {

struct HandedFrame {
  std::uint64_t number = 0;
  std::uint64_t length = 0;
  FrameKind kind = FrameKind::audio;
  friend bool operator==(const HandedFrame&, const HandedFrame&) = default;
};

// (true, token) unless a writer is attached, the owner is not connected, attach or admission is
// closed, or the numbers are exhausted.
std::pair<bool, std::uint64_t> attach_writer(SendOwner& owner);
// The first queued frame for the writer holding `token`, within 512 unsettled entries and the
// 524,288-byte unsettled audio window; none otherwise.
std::optional<HandedFrame> next_frame(SendOwner& owner, std::uint64_t token);
// The payload of a handed frame, once.
std::optional<std::string> take_payload(SendOwner& owner, std::uint64_t number);
// Settles a handed frame (never a claim); a frame settled as written must have been taken out.
std::optional<FrameKind> settle_frame(SendOwner& owner, std::uint64_t number, bool written);
// True when `token` was the attached writer.
bool detach_writer(SendOwner& owner, std::uint64_t token);
// The line is gone: no more frames or writers; queued audio counts as dropped.
void transport_ended(SendOwner& owner);
// After transport_ended: the second mark; false before it.
bool confirm_transport_ended(SendOwner& owner);

}  // namespace zuvo::dictation_runtime
