#pragma once
// `TrackSegmenter`: cuts one track's live audio into numbered segments for the meeting service.
// Every sample fed lands in exactly one segment, in order, so the segments of a track together
// are the track. Cuts fall on 20 ms frames: at a pause once a segment is long enough, after a
// long pause behind voice, in long silence, at a speaker-change hint, or at the longest length.
// Not thread-safe: one owner at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/meetings/cloud/segment_job.h"

namespace zuvo::core::meetings::cloud {

// The cutting rules; `for_track` gives the fixed set every meeting track uses.
struct SegmenterParams {
  std::int64_t min_segment_ms;    // no cut makes a segment shorter (except the last)
  std::int64_t lead_in_ms;        // a pause cut lies this far before the pause's end (within it)
  std::int64_t pause_cut_ms;      // from this length a segment with voice is cut at the first pause
  std::int64_t silence_cut_ms;    // a segment without voice is cut at this length
  std::int64_t pause_ms;          // quiet this long is a pause
  std::int64_t max_segment_ms;    // a segment is cut at this length whatever it holds
  std::int64_t long_pause_ms;     // a segment with voice is cut after a pause this long
  std::int64_t voice_end_ms;      // quiet this long ends voice
  std::int64_t voice_start_ms;    // loud this long starts voice
  std::int64_t hint_min_ms;       // a speaker-change hint cuts only a segment at least this long
  double voice_start_level;       // RMS (full scale 1.0) that counts as loud
  double voice_end_level;         // RMS below which a frame counts as quiet
  // Above 0: a segment whose loudest frame reaches this wants text even without detected voice
  // (a call's far side arrives quieter than a microphone). 0 turns it off.
  double quiet_text_level;

  static SegmenterParams for_track(std::string_view track_id);
};

enum class VoiceChange { none, started, ended };

struct SegmenterFeed {
  VoiceChange voice = VoiceChange::none;
  std::vector<SegmentJob> segments;  // complete now, ascending ordinals
};

// What a track's segments cover, as known at Stop.
struct TrackResult {
  bool complete = true;
  std::uint64_t segment_count = 0;
  std::int64_t covered_samples = 0;
  std::string audio_hash;  // SHA-256 of all the track's audio, lower-case hex
  std::optional<std::string> recording_id;  // the service's, once known

  friend bool operator==(const TrackResult&, const TrackResult&) = default;
};

struct SegmenterProgress {
  std::int64_t cut_up_to_ms = 0;       // timeline ms up to which segments were cut
  std::int64_t open_start_ms = 0;      // timeline ms where the open stretch starts
  std::uint64_t segments_cut = 0;
  bool open = false;                   // audio waits in a stretch not yet cut
};

class TrackSegmenter {
 public:
  explicit TrackSegmenter(std::string track_id);
  TrackSegmenter(std::string track_id, SegmenterParams params);
  ~TrackSegmenter();
  TrackSegmenter(TrackSegmenter&&) noexcept;
  TrackSegmenter& operator=(TrackSegmenter&&) noexcept;

  // `position_ms`: where `pcm` starts on the capture's clock; a position that does not follow
  // on from the audio before it starts a new anchor. An odd trailing byte waits for the next call.
  SegmenterFeed feed(std::int64_t position_ms, std::string_view pcm);
  // A speaker changed at `timeline_ms`: cut there when it lies in the open stretch.
  void add_cut_hint(std::int64_t timeline_ms);
  // Clears the complete flag of the result that finish() gives.
  void mark_incomplete();
  // Cuts what is left (once; later calls give no segments) and reports the whole track.
  struct Finished {
    std::vector<SegmentJob> segments;
    TrackResult result;
  };
  Finished finish();
  SegmenterProgress progress() const;
  const std::string& track_id() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::core::meetings::cloud
