#pragma once
// What a capture delivers to its consumer, one event at a time on the capture's owner thread.
// Every time is in nanoseconds on the performance-counter clock (counter position x 100).
// `AudioBatch` is the only form in which microphone audio leaves the capture subsystem.

#include <cstdint>
#include <variant>
#include <vector>

#include "desktop/audio/speech_resampler.h"
#include "desktop/wasapi_input/capture_system.h"

namespace zuvo::desktop::wasapi_input {

// The opened endpoint and its accepted mix format.
using PreparedCapture = PreparedEndpoint;

// When a run of output samples was captured; indices count the segment's 16 kHz samples.
struct TimingSpan {
  bool valid = false;
  std::uint64_t start_ns = 0;
  std::uint64_t first_index = 0;
  std::uint64_t count = 0;

  friend bool operator==(const TimingSpan&, const TimingSpan&) = default;
};

// The result of one segment.
struct SegmentSummary {
  bool boundary_requested = false;
  std::uint64_t boundary_ns = 0;
  bool start_known = false;  // first time known and the audio continuous
  std::uint64_t start_ns = 0;
  bool end_known = false;  // expected end known and the audio continuous
  std::uint64_t end_ns = 0;
  std::uint64_t capture_key = 0;
  std::uint64_t generation = 0;
  std::uint64_t frames = 0;  // 16 kHz samples delivered, after the flush
  bool flushed = false;
  bool clean = false;  // flushed and continuous, no failure, no faulted callback
  bool boundary_reached = false;
  bool boundary_reached_clean = false;

  friend bool operator==(const SegmentSummary&, const SegmentSummary&) = default;
};

struct CaptureStarted {
  PreparedCapture prepared;
  std::uint64_t capture_key = 0;
};

// One device packet; `kept_frames` of it went into the segment.
struct Packet {
  bool has_segment = false;
  std::uint64_t segment_generation = 0;  // meaningful with a segment only
  bool time_valid = false;
  std::uint64_t start_ns = 0;
  std::uint64_t capture_key = 0;
  std::uint64_t device_position = 0;
  std::uint64_t counter_position = 0;  // raw, 100 ns units
  std::uint32_t frames = 0;
  std::uint32_t kept_frames = 0;
  std::uint32_t flags = 0;
};

// Signed 16-bit mono samples at 16000 Hz. The first sample has index
// `push_report.emitted_before` in the segment; the report's frames_in, clipped, non-finite and
// clamped counts are summed over every resampler call since the previous batch.
struct AudioBatch {
  std::vector<std::int16_t> samples;
  std::vector<TimingSpan> timing_spans;
  std::uint64_t capture_key = 0;
  std::uint64_t segment_generation = 0;
  audio::PushReport push_report;
  bool continuous = true;
  bool discontinuity_seen = false;
};

struct SegmentFinished {
  SegmentSummary summary;
};

// The platform saw a device change that does not end this capture.
struct EndpointNotice {};

struct CaptureFailed {
  CaptureError error;
};

struct CaptureEnded {
  std::uint64_t capture_key = 0;
};

using CaptureEvent = std::variant<CaptureStarted, Packet, AudioBatch, SegmentFinished,
                                  EndpointNotice, CaptureFailed, CaptureEnded>;

// Where the owner thread and the normaliser put events.
class CaptureEventSink {
 public:
  virtual void emit(CaptureEvent event) = 0;

 protected:
  ~CaptureEventSink() = default;
};

}  // namespace zuvo::desktop::wasapi_input
