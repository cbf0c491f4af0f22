#pragma once
// Keep-alive of a realtime line: the shared liveness record, the JSON ping step, the matching
// of pongs to outstanding pings, and the rules that say when a ping is due after a frame was
// sent. Every function takes the record's lock for one short step and never while sending.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/dictation_socket/take_outbox.h"
#include "os/clock/clock.h"

namespace zuvo::desktop::dictation_socket {

inline constexpr std::size_t kMaxOutstandingPings = 256;
inline constexpr std::size_t kMaxPongBytes = 1024;

struct OutstandingPing {
  std::string nonce;
  os::SteadyTime sent_at;
};

// The health of one realtime line, shared by the session loop and the take side. Thread-safe.
class LivenessRecord {
 public:
  struct Snapshot {
    std::deque<OutstandingPing> outstanding;
    std::optional<os::SteadyTime> last_ping_at;
    std::optional<os::SteadyTime> rule_start;
    std::optional<os::SteadyTime> last_sign_of_life;
    std::optional<os::SteadyTime> send_started;
    std::uint64_t ping_counter = 0;
    bool ping_requested = false;
    bool kind2_ping_done = false;
  };

  // Back to the empty state (the take side, when it claims a take).
  void reset();
  // The take side asks for a ping (sent with its Nudge).
  void request_ping();
  void note_sign_of_life(os::SteadyTime now);
  Snapshot snapshot() const;

 private:
  friend bool send_keepalive_ping(const std::function<bool(std::string_view)>&, LivenessRecord&, const os::Clock&);
  friend bool take_pong(std::string_view, LivenessRecord&);
  friend void stamp_send_started(LivenessRecord&, const os::Clock&);
  friend void clear_send_started(LivenessRecord&);
  friend bool ping_due_after_frame(LivenessRecord&, FrameKind, const os::Clock&);
  friend bool ping_due_after_send_turn(LivenessRecord&);

  mutable std::mutex mu_;
  Snapshot s_;
};

// One ping on the line through `send_text` (which sends and flushes one text message, true on
// success). True when the step may go on: sent, not due (256 outstanding) or not buildable;
// false when the send failed.
bool send_keepalive_ping(const std::function<bool(std::string_view)>& send_text, LivenessRecord& record,
                         const os::Clock& clock);

// True when `text` answers an outstanding ping; that ping and every older one are consumed.
bool take_pong(std::string_view text, LivenessRecord& record);

// Sets the send-started stamp to now when it is empty; clear_send_started empties it.
void stamp_send_started(LivenessRecord& record, const os::Clock& clock);
void clear_send_started(LivenessRecord& record);

// After a frame of `kind` was sent: true when a ping is due (audio: 2 s since the last ping or
// the first audio frame; stop: once per reset; start: never).
bool ping_due_after_frame(LivenessRecord& record, FrameKind kind, const os::Clock& clock);
// After a send turn: true when the take side asked for a ping and audio has been sent.
bool ping_due_after_send_turn(LivenessRecord& record);

}  // namespace zuvo::desktop::dictation_socket
