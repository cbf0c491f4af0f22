#include "hub/meetings/handoff/hand_off.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace zuvo::hub::meetings::handoff {
namespace {

namespace rec = core::meetings::recording;
using rec::track::PushResult;
using namespace std::chrono_literals;

constexpr std::int64_t kFramesPerMs = 16;
constexpr auto kBacklogWait = 5s;
constexpr auto kBacklogStep = 2ms;

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                      : std::numeric_limits<std::int64_t>::min();
  return out;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? std::numeric_limits<std::int64_t>::max()
                                                      : std::numeric_limits<std::int64_t>::min();
  return out;
}

std::int64_t to_position(std::uint64_t value) {
  return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(value);
}

void drop_anchor(WriterTimeline& t) {
  t.has_anchor = false;
  t.frames_since_anchor = 0;
}

std::int64_t expected_ms(const WriterTimeline& t) { return saturating_add(t.anchor_ms, t.frames_since_anchor / kFramesPerMs); }

// Samples of a chunk, read without assuming alignment.
void measure(std::span<const std::byte> pcm, WriterState& state, LevelStats& accumulator) {
  const std::size_t n = pcm.size() / 2;
  thread_local std::vector<std::int16_t> samples;
  samples.resize(n);
  if (n != 0) std::memcpy(samples.data(), pcm.data(), n * 2);
  level_accumulate(accumulator, samples);
  {
    std::lock_guard lock(state.levels_mu);
    state.levels = accumulator;
  }
  double sum = 0;
  for (const std::int16_t s : samples) {
    const double x = static_cast<double>(s) / 32768.0;
    sum += x * x;
  }
  state.raise_peak_rms(n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n)));
}

// Fills `gap_ms` of silence in front of the next chunk; stops early when the track cannot take it.
void fill_silence(std::int64_t gap_ms, TrackWriter& track, WriterState& state, std::optional<LiveTapSender>& tap,
                  WriterTimeline& t) {
  static const std::vector<std::byte> zeros(static_cast<std::size_t>(kSilencePieceFrames * 2));
  std::int64_t left = gap_ms * kFramesPerMs;
  while (left > 0) {
    const std::int64_t piece = std::min(left, kSilencePieceFrames);
    const auto deadline = std::chrono::steady_clock::now() + kBacklogWait;
    auto snapshot = rec::track::track_snapshot(*track.status());
    if (snapshot.error || snapshot.sealed) return;
    while (t.frames_handed - static_cast<std::int64_t>(snapshot.frames_appended) > kMaxBacklogFrames &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kBacklogStep);
      snapshot = rec::track::track_snapshot(*track.status());
    }
    const std::int64_t position = expected_ms(t);
    const std::span<const std::byte> bytes(zeros.data(), static_cast<std::size_t>(piece * 2));
    if (rec::track::track_push_audio(track, bytes, position) != PushResult::Written) {
      state.track_refused_frames.fetch_add(static_cast<std::uint64_t>(piece));
      drop_anchor(t);
      return;
    }
    t.frames_handed += piece;
    t.frames_since_anchor += piece;
    state.silence_filled_frames.fetch_add(static_cast<std::uint64_t>(piece));
    send_to_tap(tap, position, bytes, state);
    left -= piece;
  }
}

}  // namespace

void send_to_tap(std::optional<LiveTapSender>& tap, std::int64_t position_ms, std::span<const std::byte> pcm,
                 WriterState& state) {
  if (!tap) return;
  LiveTapMessage message{position_ms, std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size())};
  switch (tap->try_send(std::move(message))) {
    case TapSend::sent: break;
    case TapSend::full: state.tap_dropped_frames.fetch_add(pcm.size() / 2); break;
    case TapSend::gone: tap.reset(); break;
  }
}

void hand_off_frames(CaptureRing& ring, TrackWriter& track, std::vector<std::byte>& buffer, WriterState& state,
                     std::optional<LiveTapSender>& tap, WriterTimeline& t, LevelStats& accumulator) {
  while (auto record = rec::ring_pop(ring, buffer)) {
    if (record->kind != rec::RecordKind::audio) continue;
    const std::int64_t position = to_position(record->value);
    const std::span<const std::byte> pcm(buffer.data(), buffer.size());
    const auto frames = static_cast<std::int64_t>(pcm.size() / 2);

    if (t.has_anchor) {
      const std::int64_t gap = saturating_sub(position, expected_ms(t));
      if (gap > kFillUpToMs) {
        (void)rec::track::track_flush(track);
        state.timeline_breaks.fetch_add(1);
        drop_anchor(t);
      } else if (gap >= kFillFromMs) {
        fill_silence(gap, track, state, tap, t);
      }
    }

    if (rec::track::track_push_audio(track, pcm, position) != PushResult::Written) {
      state.track_refused_frames.fetch_add(static_cast<std::uint64_t>(frames));
      drop_anchor(t);
    } else {
      t.frames_handed += frames;
      if (!t.has_anchor) {
        t.anchor_ms = position;
        t.has_anchor = true;
      }
      t.frames_since_anchor += frames;
      measure(pcm, state, accumulator);
    }
    send_to_tap(tap, position, pcm, state);
  }
}

bool hand_off_push(CaptureRing& ring, WriterState& state, std::span<const std::byte> pcm, std::int64_t position_ms) {
  if (position_ms >= 0 &&
      rec::ring_push(ring, rec::RecordKind::audio, pcm, static_cast<std::uint64_t>(position_ms))) {
    return true;
  }
  state.ring_dropped_frames.fetch_add(pcm.size() / 2);
  return false;
}

}  // namespace zuvo::hub::meetings::handoff
