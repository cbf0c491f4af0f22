#include "desktop/wasapi_input/normalizer.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

namespace zuvo::desktop::wasapi_input {
namespace {

// Products of sample indices and rates overflow 64 bits long before a capture ends.
__extension__ using u128 = unsigned __int128;

constexpr std::uint64_t kNanos = 1'000'000'000;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kOutRate = audio::kSpeechRate;

u128 ceil_div(u128 a, u128 b) { return (a + b - 1) / b; }

// a + b when it fits in 64 bits.
std::optional<std::uint64_t> add(std::uint64_t a, u128 b) {
  if (b > kMax - a) return std::nullopt;
  return a + static_cast<std::uint64_t>(b);
}

audio::SourceFormat source_format(const NormalizerFormat& f) {
  return {f.sample_rate, f.channels, static_cast<audio::SourceSampleKind>(f.sample_kind)};
}

}  // namespace

CaptureResult<PacketNormaliser> new_normaliser(const MixFormat& format, std::uint64_t generation,
                                               bool pick_channel, std::uint16_t channel) {
  auto checked = check_mix_format(format);
  if (!checked) return std::unexpected(checked.error());
  auto resampler = audio::resample_to_16k(source_format(*checked), pick_channel, channel);
  if (!resampler) return std::unexpected(CaptureError::invalid("normalizer_format"));
  PacketNormaliser normaliser(std::move(*resampler));
  normaliser.generation_ = generation;
  normaliser.sample_rate_ = checked->sample_rate;
  normaliser.block_bytes_ = format.block_align;
  return normaliser;
}

void PacketNormaliser::deliver(const audio::PushReport& report, std::vector<std::int16_t>& samples,
                               std::uint64_t capture_key, CaptureEventSink& sink) {
  sums_.frames_in += report.frames_in;
  sums_.clipped_frames += report.clipped_frames;
  sums_.nonfinite_samples += report.nonfinite_samples;
  sums_.clamped_samples += report.clamped_samples;
  if (report.emitted_now == 0) return;

  const u128 r = sample_rate_;
  const std::uint64_t batch_end = report.emitted_before + report.emitted_now;
  std::vector<TimingSpan> spans;
  std::uint64_t i = report.emitted_before;
  while (i < batch_end) {
    const u128 at = u128{i} * r;
    auto entry = std::find_if(ring_.begin(), ring_.end(), [&](const TimingEntry& e) {
      return u128{e.input_index} * kOutRate <= at && at < u128{e.input_index + e.count} * kOutRate;
    });
    if (entry == ring_.end()) {
      spans.push_back({false, 0, i, batch_end - i});
      break;
    }
    const u128 offset = (at - u128{entry->input_index} * kOutRate) * kNanos / (r * kOutRate);
    const auto start = add(entry->start_ns, offset);
    const u128 entry_end = ceil_div(u128{entry->input_index + entry->count} * kOutRate, r);
    std::uint64_t end = entry_end < batch_end ? static_cast<std::uint64_t>(entry_end) : batch_end;
    end = std::max(end, i + 1);
    spans.push_back({entry->valid && continuous_ && start.has_value(), start.value_or(0), i, end - i});
    i = end;
  }

  AudioBatch batch;
  batch.samples = std::move(samples);
  batch.timing_spans = std::move(spans);
  batch.capture_key = capture_key;
  batch.segment_generation = generation_;
  batch.push_report = report;
  batch.push_report.frames_in = sums_.frames_in;
  batch.push_report.clipped_frames = sums_.clipped_frames;
  batch.push_report.nonfinite_samples = sums_.nonfinite_samples;
  batch.push_report.clamped_samples = sums_.clamped_samples;
  batch.continuous = continuous_;
  batch.discontinuity_seen = !continuous_;
  sums_ = {};
  emitted_end_ = batch_end;
  sink.emit(std::move(batch));

  while (!ring_.empty() &&
         u128{ring_.front().input_index + ring_.front().count} * kOutRate <= u128{batch_end} * r) {
    ring_.pop_front();
  }
}

CaptureResult<PushOutcome> normaliser_push(PacketNormaliser& n, const CapturePacket& packet,
                                           std::uint64_t capture_key, bool boundary_pending,
                                           std::uint64_t boundary_ns, CaptureEventSink& sink) {
  const std::uint64_t frames = packet.frames;
  const std::uint64_t rate = n.sample_rate_;
  const std::uint64_t position = packet.device_position;

  // 1. A buffer that was not given back breaks the stream after this packet.
  std::optional<CaptureError> release_refusal;
  if (!packet.release_status) {
    release_refusal = packet.release_status.error();
    n.continuous_ = false;
  }

  // 2-3. Start and end on the capture time base.
  const bool time_valid =
      packet.counter_position <= kMax / 100 && (packet.flags & kPacketTimestampError) == 0;
  const std::uint64_t start = packet.counter_position * 100;  // meaningful only when valid
  std::optional<std::uint64_t> end;
  if (time_valid) end = add(start, ceil_div(u128{frames} * kNanos, rate));

  // 4-5. Continuity.
  const bool in_order = end.has_value() && (!n.position_known_ || n.next_position_ == position) &&
                        (!n.last_time_valid_ || n.last_start_ < start) &&
                        (packet.flags & ~(kPacketSilent | kPacketTimestampError)) == 0;
  if (!in_order) {
    n.continuous_ = false;
  } else if (time_valid && n.end_known_) {
    const std::uint64_t gap = start > n.expected_end_ ? start - n.expected_end_ : n.expected_end_ - start;
    const std::uint64_t tolerance = static_cast<std::uint64_t>(ceil_div(kNanos, rate)) + 100;
    if (gap > tolerance) n.continuous_ = false;
  }

  // 6. Where the next packet should start.
  if (auto next = add(position, frames)) {
    n.next_position_ = *next;
    n.position_known_ = true;
  } else {
    n.position_known_ = false;
    n.continuous_ = false;
  }
  n.last_time_valid_ = time_valid;
  n.last_start_ = start;

  // 7. The stop boundary.
  const bool after = boundary_pending && time_valid && boundary_ns < start;
  std::uint64_t kept = after ? 0 : frames;
  PushOutcome outcome = after ? PushOutcome::after_boundary : PushOutcome::continue_segment;
  if (n.continuous_ && end && time_valid && boundary_pending && start <= boundary_ns &&
      *end >= boundary_ns) {
    const u128 cut = ceil_div(u128{boundary_ns - start} * rate, kNanos);
    kept = std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(std::min<u128>(cut, frames)));
    outcome = PushOutcome::boundary_reached;
  }

  // 8.
  sink.emit(Packet{true, n.generation_, time_valid, start, capture_key, position,
                   packet.counter_position, packet.frames, static_cast<std::uint32_t>(kept),
                   packet.flags});

  // 9-11. Timing of what is kept.
  if (n.ring_.size() >= kTimingRingCapacity) {
    return std::unexpected(CaptureError::invalid("timing_capacity"));
  }
  n.ring_.push_back({time_valid && n.continuous_, start, n.frames_pushed_, kept});
  if (!n.first_known_) {
    n.first_known_ = time_valid;
    n.first_time_ = start;
  }
  if (kept == frames) {
    n.end_known_ = end.has_value();
    n.expected_end_ = end.value_or(0);
  } else if (time_valid) {
    const auto cut_end = add(start, u128{kept} * kNanos / rate);
    n.end_known_ = cut_end.has_value();
    n.expected_end_ = cut_end.value_or(0);
  } else {
    n.end_known_ = false;
  }

  // 12.
  const bool silent = (packet.flags & kPacketSilent) != 0;
  if (!silent && packet.data->size() != frames * n.block_bytes_) {
    return std::unexpected(CaptureError::invalid("packet_bytes"));
  }

  // 13. At most one second of frames per resampler call.
  std::uint64_t done = 0;
  while (done < kept) {
    const std::uint64_t count = std::min<std::uint64_t>(kept - done, n.resampler_.push_limit());
    std::vector<std::int16_t> out;
    auto report = silent ? n.resampler_.push_silence(count, out)
                         : n.resampler_.push_bytes(
                               std::span(*packet.data).subspan(done * n.block_bytes_,
                                                               count * n.block_bytes_),
                               out);
    if (!report) return std::unexpected(CaptureError::invalid("normalizer_push"));
    n.frames_pushed_ += count;
    done += count;
    n.deliver(*report, out, capture_key, sink);
  }

  if (release_refusal) return std::unexpected(*release_refusal);
  return outcome;
}

SegmentSummary flush_normaliser(PacketNormaliser& n, EndRequest end_request,
                                std::uint64_t boundary_ns, bool reached, std::uint64_t capture_key,
                                CaptureEventSink& sink) {
  std::uint64_t frames = n.emitted_end_;
  bool flushed = false;
  std::vector<std::int16_t> out;
  if (auto report = n.resampler_.finish(out)) {
    n.deliver(*report, out, capture_key, sink);
    frames = report->total_emitted;
    flushed = true;
  }
  if (frames == 0) n.continuous_ = false;

  const bool requested = end_request == EndRequest::boundary;
  SegmentSummary s;
  s.boundary_requested = requested;
  s.boundary_ns = requested ? boundary_ns : 0;
  s.start_known = n.first_known_ && n.continuous_;
  s.start_ns = n.first_time_;
  s.end_known = n.end_known_ && n.continuous_;
  s.end_ns = n.expected_end_;
  s.capture_key = capture_key;
  s.generation = n.generation_;
  s.frames = frames;
  s.flushed = flushed;
  s.clean = flushed && n.continuous_;
  s.boundary_reached = reached && n.continuous_ && requested && n.first_known_ && n.end_known_ &&
                       n.first_time_ <= boundary_ns && boundary_ns <= n.expected_end_;
  s.boundary_reached_clean = s.boundary_reached && s.clean;
  return s;
}

}  // namespace zuvo::desktop::wasapi_input
