#pragma once
// The packet normaliser of one segment: gives each device packet a time on the capture time base,
// tracks continuity, cuts the packet at the segment's stop boundary, converts the kept frames to
// 16 kHz mono and delivers them as AudioBatch events with timing spans; at the end it flushes and
// sums the segment up. One per segment, used by the owner thread only.

#include <cstdint>
#include <deque>

#include "desktop/audio/speech_resampler.h"
#include "desktop/wasapi_input/capture_event.h"

namespace zuvo::desktop::wasapi_input {

inline constexpr std::size_t kTimingRingCapacity = 4096;

// The end asked for a segment so far.
enum class EndRequest : std::uint8_t { none, abort, boundary };

enum class PushOutcome : std::uint8_t { continue_segment, boundary_reached, after_boundary };

class PacketNormaliser {
 public:
  bool continuous() const { return continuous_; }
  bool first_known() const { return first_known_; }
  std::uint64_t first_time() const { return first_time_; }
  bool end_known() const { return end_known_; }
  std::uint64_t expected_end() const { return expected_end_; }
  std::size_t timing_entries() const { return ring_.size(); }

 private:
  struct TimingEntry {
    bool valid = false;
    std::uint64_t start_ns = 0;
    std::uint64_t input_index = 0;
    std::uint64_t count = 0;
  };

  explicit PacketNormaliser(audio::SpeechResampler resampler) : resampler_(std::move(resampler)) {}
  void deliver(const audio::PushReport& report, std::vector<std::int16_t>& samples,
               std::uint64_t capture_key, CaptureEventSink& sink);

  friend CaptureResult<PacketNormaliser> new_normaliser(const MixFormat&, std::uint64_t, bool,
                                                        std::uint16_t);
  friend CaptureResult<PushOutcome> normaliser_push(PacketNormaliser&, const CapturePacket&,
                                                    std::uint64_t, bool, std::uint64_t,
                                                    CaptureEventSink&);
  friend SegmentSummary flush_normaliser(PacketNormaliser&, EndRequest, std::uint64_t, bool,
                                         std::uint64_t, CaptureEventSink&);

  audio::SpeechResampler resampler_;
  std::uint64_t generation_ = 0;
  std::uint32_t sample_rate_ = 0;
  std::uint32_t block_bytes_ = 0;
  bool position_known_ = false;
  std::uint64_t next_position_ = 0;
  bool last_time_valid_ = false;
  std::uint64_t last_start_ = 0;
  bool first_known_ = false;
  std::uint64_t first_time_ = 0;
  bool end_known_ = false;
  std::uint64_t expected_end_ = 0;
  std::deque<TimingEntry> ring_;
  std::uint64_t frames_pushed_ = 0;
  std::uint64_t emitted_end_ = 0;
  audio::PushReport sums_;  // only the four per-call counts are used
  bool continuous_ = true;
};

// Checks the format (Invalid "mix_format") and builds the resampler (Invalid "normalizer_format"
// when it refuses); `pick_channel` keeps only `channel`, else channels are averaged.
CaptureResult<PacketNormaliser> new_normaliser(const MixFormat& format, std::uint64_t generation,
                                               bool pick_channel, std::uint16_t channel);

// Pushes one packet whose copy succeeded; emits its Packet event and any AudioBatch. Refuses
// Invalid "timing_capacity", "packet_bytes" or "normalizer_push"; a release refusal carried by the
// packet is answered after its audio was delivered.
CaptureResult<PushOutcome> normaliser_push(PacketNormaliser& normaliser, const CapturePacket& packet,
                                           std::uint64_t capture_key, bool boundary_pending,
                                           std::uint64_t boundary_ns, CaptureEventSink& sink);

// Once, when the segment finishes: flushes the resampler (emitting a last AudioBatch when samples
// remain) and returns the summary. `reached` says the owner ends the segment at its boundary.
SegmentSummary flush_normaliser(PacketNormaliser& normaliser, EndRequest end_request,
                                std::uint64_t boundary_ns, bool reached, std::uint64_t capture_key,
                                CaptureEventSink& sink);

}  // namespace zuvo::desktop::wasapi_input
