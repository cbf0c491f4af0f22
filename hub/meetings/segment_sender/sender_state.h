#pragma once
// Inside the segment sender: the shared object, its state and the steps that run under its
// lock. Only the sender's own files include this.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/meetings/cloud/segment_send.h"
#include "core/meetings/cloud/segment_track.h"
#include "hub/meetings/segment_sender/segment_sender.h"

namespace zuvo::hub::meetings::segment_sender {

using core::meetings::cloud::SegmentJob;

// A segment request, or a warm-up when empty.
using RequestEntry = std::optional<SegmentJob>;

struct SenderState {
  explicit SenderState(double now) : send(now) {}

  core::meetings::cloud::SegmentSendState send;
  std::map<std::string, std::uint8_t> track_kinds;
  bool has_call_audio = false;
  std::vector<SegmentFeed> feeds;
  std::map<std::string, core::meetings::cloud::TrackSegmenter> segmenters;
  std::map<std::string, std::uint64_t> next_ordinals;
  std::set<std::string> voice_tracks;
  std::set<std::string> awaiting_text;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> awaiting_spans;
  std::set<std::string> placed_keys;
  // Near-live line state; microphone segments wait in these while their echo is tested.
  std::vector<NearliveLine> lines;
  std::map<std::string, SegmentJob> held_text;
  std::map<std::string, SegmentJob> echo_queue;
  std::vector<std::int64_t> line_delays;
  std::size_t speaker_feed_index = 0;
  std::optional<std::string> last_call_speaker;
  std::map<std::string, std::string> segment_results;
  std::map<std::string, core::meetings::cloud::TrackResult> track_results;
  std::set<std::string> speaking;
  std::uint64_t segments_with_text = 0;
  bool stopping = false;
  bool cancelled = false;
  bool changed = false;
  bool echo_hold = false;
  std::optional<std::uint8_t> notice;
};

struct SegmentSender {
  SegmentSender(std::string id, std::shared_ptr<SegmentHost> h, ThreadStarter starter, double now)
      : meeting_id(std::move(id)), host(std::move(h)), start_thread(std::move(starter)), state(now) {}

  const std::string meeting_id;
  std::vector<std::string> terms;
  const std::shared_ptr<SegmentHost> host;
  const ThreadStarter start_thread;

  std::mutex state_lock;
  SenderState state;

  std::mutex preset_lock;
  bool no_preset_answer = false;
};

// Under the state lock.
void intake(SegmentSender& sender);
std::vector<RequestEntry> hand_out(SegmentSender& sender);
void register_segments(SegmentSender& sender, std::vector<SegmentJob> segments);
void recompute_speaking(SenderState& state);
void recompute_notice(SegmentSender& sender);

}  // namespace zuvo::hub::meetings::segment_sender
