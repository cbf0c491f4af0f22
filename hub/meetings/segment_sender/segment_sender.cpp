#include "hub/meetings/segment_sender/segment_sender.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/named_thread.h"
#include "core/meetings/cloud/segment_wire.h"
#include "hub/meetings/segment_sender/segment_requests.h"
#include "hub/meetings/segment_sender/sender_state.h"

namespace zuvo::hub::meetings::segment_sender {
namespace {

using namespace std::chrono_literals;
using core::meetings::cloud::segment_end_on_timeline;
using core::meetings::cloud::segment_key_text;
using core::meetings::cloud::segment_ms_to_timeline;
using core::meetings::cloud::track_of_segment_key;

constexpr auto kPoll = 20ms;
constexpr auto kTick = 500ms;

std::optional<std::string> notice_text(std::optional<std::uint8_t> code) {
  switch (code.value_or(0)) {
    case 1: return "Text is catching up";
    case 2: return "Offline. The transcript will finish when you're back online.";
    case 3: return "Text will appear after the meeting";
    default: return std::nullopt;
  }
}

SpeakerLabel label_for_track(const SenderState& state, const std::string& track_id) {
  const auto it = state.track_kinds.find(track_id);
  const bool known = it != state.track_kinds.end();
  if (known && it->second == 1) return SpeakerLabel{"Others", SpeakerKind::unknown, std::nullopt, true};
  if ((!known || it->second == 0) && state.has_call_audio) {
    return SpeakerLabel{"You", SpeakerKind::you, std::nullopt, false};
  }
  return SpeakerLabel{"Speaker", SpeakerKind::unknown, std::nullopt, true};
}

NearLiveState snapshot_locked(const SegmentSender& sender) {
  const auto& s = sender.state;
  NearLiveState status;
  status.meeting_id = sender.meeting_id;
  status.active = !s.send.live_ended && !s.cancelled;
  if (!s.stopping) status.note = notice_text(s.notice);
  for (const auto& line : s.lines) status.lines.push_back(render_line(line));
  for (const auto& track : s.speaking) status.speaking.push_back(label_for_track(s, track));
  return status;
}

bool finished_locked(const SenderState& s) {
  if (s.cancelled) return true;
  return s.stopping && s.send.all_settled() &&
         std::ranges::all_of(s.lines, [](const NearliveLine& l) { return l.final; }) && s.echo_queue.empty() &&
         s.held_text.empty();
}

// Sends the status when it changed since it was last sent.
void emit_if_changed(SegmentSender& sender, const StatusSink& sink) {
  std::optional<NearLiveState> status;
  {
    std::lock_guard lock(sender.state_lock);
    if (sender.state.changed) {
      sender.state.changed = false;
      status = snapshot_locked(sender);
    }
  }
  if (status && sink) sink(*status);
}

void tick(SegmentSender& sender, const std::shared_ptr<SegmentSender>& shared) {
  std::vector<RequestEntry> entries;
  {
    std::lock_guard lock(sender.state_lock);
    auto& s = sender.state;
    if (s.cancelled) return;
    // The call's speaker records are read here; naming speakers from them is the lines' part.
    s.speaker_feed_index = std::max(s.speaker_feed_index, sender.host->call_speakers().size());
    const bool warm = s.send.warm_due(sender.host->elapsed_seconds(), sender.host->take_online(), !s.stopping);
    entries = hand_out(sender);
    if (warm) entries.emplace_back(std::nullopt);
  }
  start_request_threads(shared, std::move(entries));
}

}  // namespace

void recompute_speaking(SenderState& s) {
  std::set<std::string> now;
  if (!s.stopping && !s.send.live_ended) {
    now = s.voice_tracks;
    if (s.send.live_on) {
      for (const auto& key : s.awaiting_text) now.insert(track_of_segment_key(key));
      for (const auto& [key, job] : s.echo_queue) now.insert(track_of_segment_key(key));
    }
  }
  if (now != s.speaking) {
    s.speaking = std::move(now);
    s.changed = true;
  }
}

void recompute_notice(SegmentSender& sender) {
  auto& s = sender.state;
  const std::uint8_t code = s.send.notice_code(sender.host->elapsed_seconds());
  if (s.notice != code) {
    s.notice = code;
    s.changed = true;
  }
}

void register_segments(SegmentSender& sender, std::vector<SegmentJob> segments) {
  auto& s = sender.state;
  for (const auto& job : segments) {
    auto& next = s.next_ordinals[job.track_id];
    next = std::max(next, job.ordinal + 1);
    // Once live text has ended nothing is queued, so no text would ever settle the key.
    if (job.wants_text && !s.send.live_ended) {
      const auto key = segment_key_text(job);
      s.awaiting_text.insert(key);
      s.awaiting_spans[key] = {segment_ms_to_timeline(job, 0), segment_end_on_timeline(job)};
    }
  }
  for (const auto& gone : s.send.add_segments(std::move(segments))) {
    for (const auto ordinal : gone.ordinals) {
      const auto key = fmt::format("{}:{}", gone.track_id, ordinal);
      s.awaiting_text.erase(key);
      s.awaiting_spans.erase(key);
    }
    if (gone.first_time) {
      sender.host->log(
          fmt::format("{}: over 10 minutes waiting to be sent; the track is uploaded after Stop", gone.track_id));
    }
  }
}

void intake(SegmentSender& sender) {
  auto& s = sender.state;
  std::vector<std::pair<std::string, handoff::LiveTapMessage>> messages;
  for (auto& feed : s.feeds) {
    while (auto m = feed.receiver.try_receive()) messages.emplace_back(feed.track, std::move(*m));
  }
  std::vector<SegmentJob> complete;
  for (auto& [track, message] : messages) {
    auto it = s.segmenters.find(track);
    if (it == s.segmenters.end()) it = s.segmenters.emplace(track, core::meetings::cloud::TrackSegmenter(track)).first;
    auto out = it->second.feed(message.position_ms, message.pcm);
    if (out.voice == core::meetings::cloud::VoiceChange::started) s.voice_tracks.insert(track);
    if (out.voice == core::meetings::cloud::VoiceChange::ended) s.voice_tracks.erase(track);
    for (auto& job : out.segments) complete.push_back(std::move(job));
  }
  if (!complete.empty()) register_segments(sender, std::move(complete));
  recompute_speaking(s);
}

std::vector<RequestEntry> hand_out(SegmentSender& sender) {
  auto& s = sender.state;
  std::vector<RequestEntry> entries;
  if (s.cancelled) return entries;
  if (!s.stopping) recompute_notice(sender);
  for (auto& job : s.send.segments_to_send(sender.host->elapsed_seconds(), sender.host->take_online())) {
    entries.emplace_back(std::move(job));
  }
  return entries;
}

std::shared_ptr<SegmentSender> create_segment_sender(std::string meeting_id,
                                                     std::map<std::string, std::uint8_t> track_kinds,
                                                     std::vector<SegmentFeed> feeds,
                                                     std::shared_ptr<SegmentHost> host, ThreadStarter start_thread) {
  if (!start_thread) start_thread = start_detached_thread;
  const double now = host->elapsed_seconds();
  auto sender = std::make_shared<SegmentSender>(std::move(meeting_id), host, std::move(start_thread), now);
  sender->terms = core::meetings::cloud::terms_from_vocabulary(host->vocabulary());
  {
    std::lock_guard lock(sender->state_lock);
    auto& s = sender->state;
    s.has_call_audio = std::ranges::any_of(track_kinds, [](const auto& e) { return e.second == 1; });
    s.track_kinds = std::move(track_kinds);
    s.feeds = std::move(feeds);
  }
  start_request_threads(sender, {RequestEntry{}});
  return sender;
}

void run_segment_sender(const std::shared_ptr<SegmentSender>& shared, const StatusSink& sink) {
  auto& sender = *shared;
  auto tick_at = std::chrono::steady_clock::now();
  for (;;) {
    std::vector<RequestEntry> entries;
    {
      std::lock_guard lock(sender.state_lock);
      if (!sender.state.stopping) {
        intake(sender);
        entries = hand_out(sender);
      }
    }
    start_request_threads(shared, std::move(entries));

    if (const auto now = std::chrono::steady_clock::now(); now - tick_at >= kTick) {
      tick_at = now;
      tick(sender, shared);
    }

    emit_if_changed(sender, sink);

    {
      std::lock_guard lock(sender.state_lock);
      if (finished_locked(sender.state)) break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  emit_if_changed(sender, sink);
}

void drive_segment_sender(const std::shared_ptr<SegmentSender>& sender, const StatusSink& sink) {
  try {
    run_segment_sender(sender, sink);
  } catch (...) {
    sender->host->log(fmt::format("{} panicked; the transcript follows Stop", sender->meeting_id));
    cancel_segment_sender(*sender);
    return;
  }
  sender->host->log(fmt::format("{} {}", sender->meeting_id, summary_line(*sender)));
}

NearLiveState snapshot_status(SegmentSender& sender) {
  std::lock_guard lock(sender.state_lock);
  return snapshot_locked(sender);
}

std::vector<NearliveLine> copy_lines(SegmentSender& sender) {
  std::lock_guard lock(sender.state_lock);
  return sender.state.lines;
}

void begin_stop(SegmentSender& sender, const std::vector<std::string>& unfinished_tracks) {
  std::lock_guard lock(sender.state_lock);
  auto& s = sender.state;
  if (s.stopping) return;
  intake(sender);
  s.feeds.clear();
  s.stopping = true;
  std::map<std::string, core::meetings::cloud::TrackResult> results;
  for (auto& [track, segmenter] : s.segmenters) {
    if (std::ranges::find(unfinished_tracks, track) != unfinished_tracks.end()) segmenter.mark_incomplete();
    auto done = segmenter.finish();
    if (!done.segments.empty()) register_segments(sender, std::move(done.segments));
    results[track] = std::move(done.result);
  }
  s.voice_tracks.clear();
  s.track_results = std::move(results);
  recompute_speaking(s);
  s.changed = true;  // the note goes while stopping
}

void cancel_segment_sender(SegmentSender& sender) {
  std::lock_guard lock(sender.state_lock);
  auto& s = sender.state;
  s.cancelled = true;
  s.send.drop_pending();
  s.feeds.clear();
  s.held_text.clear();
  s.echo_queue.clear();
}

std::string summary_line(SegmentSender& sender) {
  std::lock_guard lock(sender.state_lock);
  const auto& s = sender.state;
  return fmt::format("{} segments sent, {} with text, {} lines", s.send.segments_sent, s.segments_with_text,
                     s.lines.size());
}

}  // namespace zuvo::hub::meetings::segment_sender
