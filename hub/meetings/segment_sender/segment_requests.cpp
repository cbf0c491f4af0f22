#include "hub/meetings/segment_sender/segment_requests.h"

#include <fmt/format.h>

#include "core/meetings/cloud/segment_wire.h"

namespace zuvo::hub::meetings::segment_sender {
namespace {

using core::meetings::cloud::SegmentOutcome;
using core::meetings::cloud::segment_key_text;

// The answer to a request: the preset one, or the service's.
MeetingAnswer get_answer(SegmentSender& sender, const MeetingRequest& request) {
  if (auto preset = preset_answer_once(sender)) return std::move(*preset);
  {
    std::lock_guard lock(sender.state_lock);
    sender.state.send.last_request_at = sender.host->elapsed_seconds();
  }
  return sender.host->perform(request);
}

void live_text_ended(SegmentSender& sender) {
  auto& s = sender.state;
  s.awaiting_text.clear();
  recompute_speaking(s);
  if (!s.stopping) recompute_notice(sender);
}

void apply_outcome(SegmentSender& sender, const SegmentJob& segment, const std::string& key,
                   const SegmentOutcome& outcome) {
  auto& s = sender.state;
  auto& host = *sender.host;
  switch (outcome.kind) {
    case SegmentOutcome::Kind::answered:
      if (outcome.back_online) host.log(fmt::format("back online; {} ms of audio to catch up", outcome.catch_up_ms));
      if (outcome.text) s.segment_results[key] = *outcome.text;
      // Turning the tokens into lines is the near-live lines' part; the key is kept so that a
      // second answer places nothing.
      if (outcome.has_tokens) s.placed_keys.insert(key);
      s.awaiting_text.erase(key);
      recompute_speaking(s);
      break;
    case SegmentOutcome::Kind::live_disabled:
      host.pause_live_text();
      if (!outcome.already_known) host.log("near-live text is off on the service; the transcript follows Stop");
      live_text_ended(sender);
      break;
    case SegmentOutcome::Kind::not_sent:
      if (outcome.first_failure) host.log("offline; segments wait and go in order when the network is back");
      if (outcome.tries == 1 || outcome.tries % 10 == 0) {
        host.log(fmt::format("{} segment {} not sent: {}; tries {}", segment.track_id, segment.ordinal, outcome.error,
                             outcome.tries));
      }
      break;
  }
}

}  // namespace

std::optional<MeetingAnswer> preset_answer_once(SegmentSender& sender) {
  std::lock_guard lock(sender.preset_lock);
  if (sender.no_preset_answer) return std::nullopt;
  auto answer = sender.host->preset_answer();
  if (!answer) sender.no_preset_answer = true;
  return answer;
}

void start_request_threads(const std::shared_ptr<SegmentSender>& sender, std::vector<RequestEntry> entries) {
  for (auto& entry : entries) {
    auto body = [sender, entry]() {
      if (entry) run_segment_request(sender, *entry);
      else run_warm_request(sender);
    };
    if (sender->start_thread("meeting-segment", std::move(body))) continue;
    sender->host->log("a segment request thread did not start");
    if (!entry) continue;
    // Settled as a failed try rather than left in flight: a place held for ever would keep the
    // track from finishing and the driver from ending after Stop.
    std::lock_guard lock(sender->state_lock);
    const MeetingAnswer failed{base::Error{"thread_start_failed", ""}, ""};
    sender->state.send.classify_segment_answer(*entry, failed, sender->host->elapsed_seconds());
  }
}

void run_segment_request(const std::shared_ptr<SegmentSender>& shared, const SegmentJob& segment) {
  auto& sender = *shared;
  auto& host = *sender.host;
  const std::string key = segment_key_text(segment);

  if (!host.cloud_text_allowed()) {
    std::lock_guard lock(sender.state_lock);
    sender.state.send.release_in_flight(segment);
    sender.state.send.end_live_text();
    live_text_ended(sender);
    return;
  }

  bool asks_text = false;
  {
    std::lock_guard lock(sender.state_lock);
    asks_text = sender.state.send.asks_text(segment, host.elapsed_seconds(), host.recording_position_ms());
    if (!asks_text) {
      sender.state.awaiting_text.erase(key);
      recompute_speaking(sender.state);
    }
  }

  const auto request = core::meetings::cloud::segment_request(sender.meeting_id, segment, asks_text, sender.terms);
  const auto answer = get_answer(sender, request);

  std::vector<RequestEntry> next;
  {
    std::lock_guard lock(sender.state_lock);
    auto& s = sender.state;
    if (s.cancelled) {
      s.send.release_in_flight(segment);
    } else {
      const auto outcome = s.send.classify_segment_answer(segment, answer, host.elapsed_seconds());
      apply_outcome(sender, segment, key, outcome);
    }
    next = hand_out(sender);
  }
  start_request_threads(shared, std::move(next));
}

void run_warm_request(const std::shared_ptr<SegmentSender>& shared) {
  auto& sender = *shared;
  auto& host = *sender.host;
  {
    std::lock_guard lock(sender.state_lock);
    sender.state.send.last_request_at = host.elapsed_seconds();
  }
  if (!host.cloud_text_allowed()) return;

  const auto answer = get_answer(sender, core::meetings::cloud::warm_request(sender.meeting_id));

  std::lock_guard lock(sender.state_lock);
  auto& s = sender.state;
  const auto outcome = s.send.classify_warm_answer(answer);
  if (outcome.kind == 1) {
    if (outcome.changed) host.log("no live text for this meeting; segments are stored for Stop");
    recompute_speaking(s);
  } else if (outcome.kind == 2) {
    host.pause_live_text();
    if (outcome.changed) host.log("near-live text is off on the service; the transcript follows Stop");
    live_text_ended(sender);
  }
}

}  // namespace zuvo::hub::meetings::segment_sender
