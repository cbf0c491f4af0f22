#include "core/meetings/cloud/segment_send.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace zuvo::core::meetings::cloud {
namespace {

constexpr std::size_t kInFlight = 3;
constexpr std::size_t kInFlightCatchingUp = 4;
constexpr double kMaxRetrySeconds = 30;
constexpr double kSlowDownSeconds = 60;
constexpr std::uint32_t kMaxBackoffStep = 16;
constexpr std::uint64_t kMaxSegmentsToFinish = 50;

nlohmann::json parse_body(const std::string& body) {
  auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  return json.is_discarded() ? nlohmann::json() : json;
}

double retry_after(const MeetingAnswer& answer, std::uint32_t tries) {
  if (answer.error && answer.error->code == "slow_down") {
    const auto body = parse_body(answer.body);
    if (body.is_object()) {
      const auto it = body.find("retryAfterSeconds");
      if (it != body.end() && it->is_number()) {
        const double s = it->get<double>();
        if (std::isfinite(s) && s >= 0) return s;
      }
    }
    return kSlowDownSeconds;
  }
  const std::uint32_t n = std::min(tries - 1, kMaxBackoffStep);
  return std::min(2.0 * std::pow(2.0, n), kMaxRetrySeconds);
}

}  // namespace

SegmentSendState::SegmentSendState(double now) : last_request_at(now) {}

void SegmentSendState::drop_queue(Track& t) {
  for (const auto& job : t.pending) {
    t.unanswered.erase(job.ordinal);
    t.tries.erase(job.ordinal);
  }
  t.pending.clear();
}

std::vector<SegmentJob> SegmentSendState::segments_to_send(double now, bool is_online) {
  std::vector<SegmentJob> out;
  if (live_ended || (!is_online && offline_notice)) return out;
  const std::size_t limit = waiting_audio_ms() > kCatchUpMs ? kInFlightCatchingUp : kInFlight;
  for (auto& [id, t] : tracks_) {
    if (now < t.retry_at) continue;
    while (t.in_flight < limit && !t.pending.empty()) {
      out.push_back(std::move(t.pending.front()));
      t.pending.pop_front();
      ++t.in_flight;
    }
  }
  return out;
}

bool SegmentSendState::asks_text(const SegmentJob& segment, double now, std::optional<std::int64_t> position_ms) {
  if (position_ms) last_position_ms_ = position_ms;
  if (!live_on || !segment.wants_text) return false;
  if (text_starts_at && now < *text_starts_at) return false;
  if (last_position_ms_ && *last_position_ms_ - segment_end_on_timeline(segment) > kTextBehindMs) return false;
  return true;
}

std::int64_t SegmentSendState::waiting_audio_ms() const {
  std::int64_t most = 0;
  for (const auto& [id, t] : tracks_) {
    std::int64_t samples = 0;
    for (const auto& [ordinal, count] : t.unanswered) samples += count;
    most = std::max(most, samples / kSamplesPerMs);
  }
  return most;
}

bool SegmentSendState::all_settled() const {
  return std::ranges::all_of(tracks_, [](const auto& entry) {
    return entry.second.in_flight == 0 && entry.second.pending.empty();
  });
}

std::uint8_t SegmentSendState::notice_code(double now) const {
  if (offline_notice) return 2;
  if (!live_on || live_ended || (text_starts_at && now < *text_starts_at)) return 3;
  if (waiting_audio_ms() > kCatchUpMs) return 1;
  return 0;
}

bool SegmentSendState::warm_due(double now, bool is_online, bool not_stopping) {
  const bool came_back = !online && is_online;
  online = is_online;
  if (came_back) {
    for (auto& [id, t] : tracks_) t.retry_at = now;
  }
  if (!online && std::ranges::any_of(tracks_, [](const auto& e) { return !e.second.pending.empty(); })) {
    offline_notice = true;
  }
  if (!not_stopping || live_ended || offline_notice || now - last_request_at < kWarmEverySeconds) return false;
  last_request_at = now;
  return true;
}

std::vector<GivenUpTrack> SegmentSendState::add_segments(std::vector<SegmentJob> segments) {
  std::vector<GivenUpTrack> given_up;
  if (live_ended) return given_up;
  for (auto& job : segments) {
    auto& t = track(job.track_id);
    t.unanswered[job.ordinal] = job.sample_count;
    const auto at = std::ranges::find_if(t.pending, [&](const SegmentJob& p) { return p.ordinal > job.ordinal; });
    t.pending.insert(at, std::move(job));
  }
  for (auto& [id, t] : tracks_) {
    std::int64_t samples = 0;
    for (const auto& job : t.pending) samples += job.sample_count;
    if (samples <= kGiveUpSamples) continue;
    GivenUpTrack gone{id, {}, false};
    for (const auto& job : t.pending) gone.ordinals.push_back(job.ordinal);
    drop_queue(t);
    gone.first_time = given_up_.insert(id).second;
    given_up.push_back(std::move(gone));
  }
  return given_up;
}

void SegmentSendState::drop_pending() {
  for (auto& [id, t] : tracks_) drop_queue(t);
}

void SegmentSendState::end_live_text() {
  live_ended = true;
  drop_pending();
}

WarmOutcome SegmentSendState::classify_warm_answer(const MeetingAnswer& answer) {
  if (answer.error) {
    if (answer.error->code != "meeting_nearlive_disabled") return {};
    const bool had_ended = live_ended;
    end_live_text();
    return {2, !had_ended};
  }
  const auto body = parse_body(answer.body);
  if (body.is_object() && body.contains("live") && body["live"] == "stopped") {
    const bool was_on = live_on;
    live_on = false;
    return {1, was_on};
  }
  return {};
}

SegmentOutcome SegmentSendState::classify_segment_answer(const SegmentJob& segment, const MeetingAnswer& answer,
                                                         double now) {
  auto& t = track(segment.track_id);
  if (t.in_flight > 0) --t.in_flight;
  SegmentOutcome out;

  if (answer.error && answer.error->code == "meeting_nearlive_disabled") {
    out.kind = SegmentOutcome::Kind::live_disabled;
    out.already_known = live_ended;
    t.unanswered.erase(segment.ordinal);
    t.tries.erase(segment.ordinal);
    end_live_text();
    return out;
  }

  if (answer.error) {
    out.kind = SegmentOutcome::Kind::not_sent;
    out.error = answer.error->code;
    if (!answer.error->message.empty()) out.error += " (" + answer.error->message + ")";
    out.tries = ++t.tries[segment.ordinal];
    out.first_failure = !failing_;
    failing_ = true;
    t.retry_at = now + retry_after(answer, out.tries);
    if (!live_ended) {
      const auto at = std::ranges::find_if(t.pending, [&](const SegmentJob& p) { return p.ordinal > segment.ordinal; });
      t.pending.insert(at, segment);
    } else {
      t.unanswered.erase(segment.ordinal);
    }
    return out;
  }

  out.kind = SegmentOutcome::Kind::answered;
  ++segments_sent;
  t.retry_at = 0;
  t.tries.erase(segment.ordinal);
  t.unanswered.erase(segment.ordinal);
  out.back_online = failing_;
  failing_ = false;
  offline_notice = false;
  if (out.back_online) out.catch_up_ms = waiting_audio_ms();
  const auto body = parse_body(answer.body);
  if (body.is_object()) {
    if (const auto it = body.find("text"); it != body.end() && it->is_string()) out.text = it->get<std::string>();
    if (const auto it = body.find("tokens"); it != body.end() && it->is_array()) out.has_tokens = true;
  }
  return out;
}

void SegmentSendState::release_in_flight(const SegmentJob& segment) {
  auto& t = track(segment.track_id);
  if (t.in_flight > 0) --t.in_flight;
}

bool SegmentSendState::track_given_up(std::string_view track_id) const { return given_up_.contains(track_id); }

bool SegmentSendState::track_can_finish(std::string_view track_id, const TrackResult& result) const {
  return result.complete && result.segment_count <= kMaxSegmentsToFinish && !track_given_up(track_id);
}

std::size_t SegmentSendState::in_flight(std::string_view track_id) const {
  const auto it = tracks_.find(track_id);
  return it == tracks_.end() ? 0 : it->second.in_flight;
}

std::size_t SegmentSendState::pending(std::string_view track_id) const {
  const auto it = tracks_.find(track_id);
  return it == tracks_.end() ? 0 : it->second.pending.size();
}

}  // namespace zuvo::core::meetings::cloud
