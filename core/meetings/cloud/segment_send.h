#pragma once
// `SegmentSendState`: the send side of one meeting's segments. It queues each track's segments
// in ordinal order, hands them out with at most 3 in flight per track (4 while catching up),
// times retries, gives up a track that falls 10 minutes behind, and reads the service's answers.
// Times are the host's seconds (a monotonic clock). Not thread-safe: its owner's lock guards it.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/meetings/cloud/segment_job.h"
#include "core/meetings/cloud/segment_track.h"
#include "core/meetings/cloud/segment_wire.h"

namespace zuvo::core::meetings::cloud {

// A track given up by add_segments: the ordinals dropped from its queue.
struct GivenUpTrack {
  std::string track_id;
  std::vector<std::uint64_t> ordinals;
  bool first_time = false;
};

// What a segment answer meant. Only `taken` settles the segment; `not_sent` puts it back.
struct SegmentOutcome {
  enum class Kind { answered, live_disabled, not_sent };
  Kind kind = Kind::not_sent;
  // answered
  std::optional<std::string> text;  // the answer's "text"
  bool has_tokens = false;          // the answer holds a "tokens" array
  bool back_online = false;         // taken after failures: the network is back
  std::int64_t catch_up_ms = 0;     // with back_online: audio still waiting for text
  // live_disabled
  bool already_known = false;
  // not_sent
  std::string error;
  std::uint32_t tries = 0;
  bool first_failure = false;  // the first failure since requests last went through
};

// What a warm-up answer meant: 0 no change; 1 live text switched off; 2 live text ended.
struct WarmOutcome {
  int kind = 0;
  bool changed = false;  // kind 1: live text was on until now; kind 2: it had not ended before
};

class SegmentSendState {
 public:
  static constexpr std::int64_t kGiveUpSamples = 9'600'000;  // 10 minutes at 16 kHz
  static constexpr std::int64_t kCatchUpMs = 10'000;
  static constexpr double kWarmEverySeconds = 20;
  static constexpr std::int64_t kTextBehindMs = 600'000;

  explicit SegmentSendState(double now);

  // Segments to send now, each counted in flight from here on.
  std::vector<SegmentJob> segments_to_send(double now, bool online);
  // Whether to ask the service for the segment's text.
  bool asks_text(const SegmentJob& segment, double now, std::optional<std::int64_t> position_ms);
  std::int64_t waiting_audio_ms() const;
  bool all_settled() const;
  // 0 none, 1 catching up, 2 offline, 3 text after the meeting.
  std::uint8_t notice_code(double now) const;
  bool warm_due(double now, bool online, bool not_stopping);
  std::vector<GivenUpTrack> add_segments(std::vector<SegmentJob> segments);
  void drop_pending();
  void end_live_text();
  WarmOutcome classify_warm_answer(const MeetingAnswer& answer);
  SegmentOutcome classify_segment_answer(const SegmentJob& segment, const MeetingAnswer& answer, double now);
  void release_in_flight(const SegmentJob& segment);
  bool track_given_up(std::string_view track_id) const;
  bool track_can_finish(std::string_view track_id, const TrackResult& result) const;

  std::size_t in_flight(std::string_view track_id) const;
  std::size_t pending(std::string_view track_id) const;

  double last_request_at = 0;
  std::uint64_t segments_sent = 0;
  bool live_on = true;
  bool live_ended = false;
  bool offline_notice = false;
  bool online = true;
  // Delayed-start mode: no text is asked for before this host second.
  std::optional<double> text_starts_at;

 private:
  struct Track {
    std::deque<SegmentJob> pending;
    std::size_t in_flight = 0;
    double retry_at = 0;
    std::map<std::uint64_t, std::int64_t> unanswered;  // ordinal -> samples
    std::map<std::uint64_t, std::uint32_t> tries;      // ordinal -> failed tries
  };
  Track& track(const std::string& id) { return tracks_[id]; }
  void drop_queue(Track& t);

  std::map<std::string, Track, std::less<>> tracks_;
  std::set<std::string, std::less<>> given_up_;
  std::optional<std::int64_t> last_position_ms_;
  bool failing_ = false;
};

}  // namespace zuvo::core::meetings::cloud
