#include "desktop/audio/speech_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "desktop/audio/sample_decode.h"

namespace zuvo::desktop::audio {

namespace {

constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::uint16_t kMaxChannels = 64;
constexpr std::uint32_t kMaxChunk = 16384;
constexpr std::uint32_t kMinStep = 160;  // 10 ms at 16 kHz
constexpr float kClipLevel = 0.9765625f;  // 125/128: 32000 in 16-bit

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// ceil(frames_in * 16000 / rate) without overflowing the product.
std::uint64_t flush_target(std::uint64_t frames_in, std::uint32_t rate) {
  return frames_in / rate * kSpeechRate + ceil_div(frames_in % rate * kSpeechRate, rate);
}

struct Layout {
  std::uint32_t bytes_per_frame;
  std::uint16_t first;       // first channel considered
  std::uint16_t considered;  // channels considered from there on
};

// Decodes frames to mono floats; one instance per kind so decoding inlines into the loop.
template <SourceSampleKind Kind>
void decode_frames(const std::uint8_t* frame, std::uint64_t frames, Layout layout, float* mono,
                   std::uint64_t& clipped_frames, std::uint64_t& nonfinite_samples) {
  constexpr std::uint32_t sample_bytes = Kind == SourceSampleKind::u8    ? 1
                                         : Kind == SourceSampleKind::i16 ? 2
                                         : Kind == SourceSampleKind::i24 ? 3
                                         : Kind == SourceSampleKind::f64 ? 8
                                                                         : 4;
  const auto divisor = static_cast<float>(layout.considered);
  // Local tallies keep the loop free of stores through the caller's counters.
  std::uint64_t clipped_count = 0;
  std::uint64_t nonfinite_count = 0;
  for (std::uint64_t f = 0; f < frames; ++f, frame += layout.bytes_per_frame) {
    float sum = 0.0f;
    bool clipped = false;
    const std::uint8_t* sample = frame + std::size_t{layout.first} * sample_bytes;
    for (std::uint16_t c = 0; c < layout.considered; ++c, sample += sample_bytes) {
      const float x = decode_sample(Kind, sample);
      clipped |= std::fabs(x) >= kClipLevel;  // NaN compares false
      const bool finite = std::isfinite(x);
      nonfinite_count += finite ? 0 : 1;
      sum += finite ? x : 0.0f;
    }
    clipped_count += clipped ? 1 : 0;
    mono[f] = layout.considered == 1 ? sum : sum / divisor;
  }
  clipped_frames += clipped_count;
  nonfinite_samples += nonfinite_count;
}

}  // namespace

std::string_view resample_failure_name(ResampleFailure failure) {
  switch (failure) {
    case ResampleFailure::rate_unsupported: return "rate_unsupported";
    case ResampleFailure::channels_unsupported: return "channels_unsupported";
    case ResampleFailure::channel_out_of_range: return "channel_out_of_range";
    case ResampleFailure::partial_frame: return "partial_frame";
    case ResampleFailure::push_too_large: return "push_too_large";
    case ResampleFailure::already_finished: return "already_finished";
    case ResampleFailure::converter_failed: return "converter_failed";
  }
  return "unknown";
}

std::expected<ChunkPlan, ResampleFailure> plan_chunks(std::uint32_t source_rate) {
  if (source_rate == kSpeechRate) return ChunkPlan{};
  if (source_rate == 0) return std::unexpected(ResampleFailure::rate_unsupported);
  std::uint64_t g = std::gcd<std::uint64_t, std::uint64_t>(source_rate, kSpeechRate);
  std::uint64_t u = source_rate / g;
  std::uint64_t v = kSpeechRate / g;
  std::uint64_t d = std::max(ceil_div(kMinStep, u), ceil_div(kMinStep, v));
  if ((u * d) % 2 != 0 || (v * d) % 2 != 0) d *= 2;
  std::uint64_t k = u * d;
  std::uint64_t n = v * d;
  if (k > kMaxChunk || n > kMaxChunk) return std::unexpected(ResampleFailure::rate_unsupported);
  return ChunkPlan{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(n)};
}

void SpeechResampler::SoxrDelete::operator()(soxr* converter) const { soxr_delete(converter); }

SpeechResampler::SpeechResampler(SpeechResampler&&) noexcept = default;
SpeechResampler& SpeechResampler::operator=(SpeechResampler&&) noexcept = default;
SpeechResampler::~SpeechResampler() = default;

ResamplerResult resample_to_16k(const SourceFormat& format, bool pick_channel,
                                std::uint16_t channel) {
  if (format.sample_rate < kMinRate || format.sample_rate > kMaxRate) {
    return std::unexpected(ResampleFailure::rate_unsupported);
  }
  if (format.channels < 1 || format.channels > kMaxChannels) {
    return std::unexpected(ResampleFailure::channels_unsupported);
  }
  if (pick_channel && channel >= format.channels) {
    return std::unexpected(ResampleFailure::channel_out_of_range);
  }
  auto plan = plan_chunks(format.sample_rate);
  if (!plan) return std::unexpected(plan.error());
  std::uint32_t sample_bytes = bytes_per_sample(format.sample_kind);
  if (sample_bytes == 0) return std::unexpected(ResampleFailure::converter_failed);

  SpeechResampler r;
  r.format_ = format;
  r.bytes_per_frame_ = sample_bytes * format.channels;
  r.pick_channel_ = pick_channel;
  r.channel_ = channel;
  r.plan_ = *plan;
  if (format.sample_rate != kSpeechRate) {
    // Single-threaded, linear-phase, default ("high") quality. libsoxr trims its own filter delay,
    // so its output is aligned with the input from the first sample; nothing is dropped here.
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t converter = soxr_create(format.sample_rate, kSpeechRate, 1, &error, &io, &quality,
                                   &runtime);
    if (error != nullptr || converter == nullptr) {
      if (converter != nullptr) soxr_delete(converter);
      return std::unexpected(ResampleFailure::converter_failed);
    }
    r.converter_.reset(converter);
    // libsoxr releases its output in bursts of several steps; the loop in convert_chunk takes
    // any burst in pieces of this size.
    r.converter_out_.resize(std::max<std::size_t>(4 * std::size_t{r.plan_.output_chunk}, 4096));
  }
  r.pending_.reserve(std::size_t{format.sample_rate} + r.plan_.input_chunk);
  return r;
}

std::expected<void, ResampleFailure> SpeechResampler::check_push(std::uint64_t frames) const {
  if (failed_) return std::unexpected(ResampleFailure::converter_failed);
  if (finished_) return std::unexpected(ResampleFailure::already_finished);
  if (frames > push_limit()) return std::unexpected(ResampleFailure::push_too_large);
  return {};
}

PushResult SpeechResampler::push_bytes(std::span<const std::uint8_t> bytes,
                                       std::vector<std::int16_t>& out) {
  if (bytes.size() % bytes_per_frame_ != 0) {
    return std::unexpected(ResampleFailure::partial_frame);
  }
  std::uint64_t frames = bytes.size() / bytes_per_frame_;
  if (auto checked = check_push(frames); !checked) return std::unexpected(checked.error());

  const std::uint64_t emitted_before = total_emitted_;
  Counts counts;
  const std::size_t start = pending_.size();
  pending_.resize(start + frames);
  const std::uint16_t first = pick_channel_ ? channel_ : 0;
  const std::uint16_t considered = pick_channel_ ? 1 : format_.channels;
  const Layout layout{bytes_per_frame_, first, considered};
  float* mono = pending_.data() + start;
  switch (format_.sample_kind) {
    case SourceSampleKind::u8: decode_frames<SourceSampleKind::u8>(bytes.data(), frames, layout, mono, counts.clipped, counts.nonfinite); break;
    case SourceSampleKind::i16: decode_frames<SourceSampleKind::i16>(bytes.data(), frames, layout, mono, counts.clipped, counts.nonfinite); break;
    case SourceSampleKind::i24: decode_frames<SourceSampleKind::i24>(bytes.data(), frames, layout, mono, counts.clipped, counts.nonfinite); break;
    case SourceSampleKind::i32: decode_frames<SourceSampleKind::i32>(bytes.data(), frames, layout, mono, counts.clipped, counts.nonfinite); break;
    case SourceSampleKind::f32: decode_frames<SourceSampleKind::f32>(bytes.data(), frames, layout, mono, counts.clipped, counts.nonfinite); break;
    case SourceSampleKind::f64: decode_frames<SourceSampleKind::f64>(bytes.data(), frames, layout, mono, counts.clipped, counts.nonfinite); break;
  }
  total_frames_in_ += frames;
  if (!convert_pending(out, counts)) return std::unexpected(ResampleFailure::converter_failed);
  return report(frames, emitted_before, counts);
}

PushResult SpeechResampler::push_silence(std::uint64_t frames, std::vector<std::int16_t>& out) {
  if (auto checked = check_push(frames); !checked) return std::unexpected(checked.error());
  const std::uint64_t emitted_before = total_emitted_;
  Counts counts;
  pending_.insert(pending_.end(), frames, 0.0f);
  total_frames_in_ += frames;
  if (!convert_pending(out, counts)) return std::unexpected(ResampleFailure::converter_failed);
  return report(frames, emitted_before, counts);
}

PushResult SpeechResampler::finish(std::vector<std::int16_t>& out) {
  if (failed_) return std::unexpected(ResampleFailure::converter_failed);
  if (finished_) return std::unexpected(ResampleFailure::already_finished);
  const std::uint64_t emitted_before = total_emitted_;
  Counts counts;
  if (converter_) {
    const std::uint64_t target = flush_target(total_frames_in_, format_.sample_rate);
    if (total_emitted_ < target) {
      // One zero-padded chunk guarantees the converter has enough input to reach the target,
      // then end-of-input releases what it still holds.
      pending_.resize(plan_.input_chunk, 0.0f);
      bool converted = convert_chunk(pending_.data(), target, out, counts) &&
                       drain(target, out, counts);
      pending_.clear();
      if (!converted || total_emitted_ < target) {
        failed_ = true;
        return std::unexpected(ResampleFailure::converter_failed);
      }
    }
  }
  pending_.clear();
  finished_ = true;
  return report(0, emitted_before, counts);
}

bool SpeechResampler::convert_pending(std::vector<std::int16_t>& out, Counts& counts) {
  if (!converter_) {
    emit(pending_.data(), pending_.size(), UINT64_MAX, out, counts);
    pending_.clear();
    return true;
  }
  const std::size_t k = plan_.input_chunk;
  std::size_t offset = 0;
  while (pending_.size() - offset >= k) {
    if (!convert_chunk(pending_.data() + offset, UINT64_MAX, out, counts)) {
      failed_ = true;
      return false;
    }
    offset += k;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

bool SpeechResampler::convert_chunk(const float* chunk, std::uint64_t emit_limit,
                                    std::vector<std::int16_t>& out, Counts& counts) {
  const std::size_t k = plan_.input_chunk;
  std::size_t fed = 0;
  for (;;) {
    std::size_t used = 0;
    std::size_t got = 0;
    soxr_error_t error = soxr_process(converter_.get(), chunk + fed, k - fed, &used,
                                      converter_out_.data(), converter_out_.size(), &got);
    if (error != nullptr || used > k - fed) return false;
    fed += used;
    emit(converter_out_.data(), got, emit_limit, out, counts);
    // Done once the chunk is in and the converter has no more ready output for us.
    if (fed == k && got < converter_out_.size()) return true;
    if (used == 0 && got == 0) return false;  // no progress: the converter is stuck
  }
}

bool SpeechResampler::drain(std::uint64_t emit_limit, std::vector<std::int16_t>& out,
                            Counts& counts) {
  while (total_emitted_ < emit_limit) {
    std::size_t got = 0;
    soxr_error_t error = soxr_process(converter_.get(), nullptr, 0, nullptr,
                                      converter_out_.data(), converter_out_.size(), &got);
    if (error != nullptr) return false;
    if (got == 0) break;
    emit(converter_out_.data(), got, emit_limit, out, counts);
  }
  return true;
}

void SpeechResampler::emit(const float* samples, std::size_t count, std::uint64_t emit_limit,
                           std::vector<std::int16_t>& out, Counts& counts) {
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, emit_limit - total_emitted_));
  const std::size_t start = out.size();
  out.resize(start + n);
  std::int16_t* dst = out.data() + start;
  for (std::size_t i = 0; i < n; ++i) {
    const Pcm16 s = to_pcm16(samples[i]);
    counts.clamped += s.clamped ? 1 : 0;
    dst[i] = s.value;
  }
  total_emitted_ += n;
  produced_ += count;
}

PushReport SpeechResampler::report(std::uint64_t frames_in, std::uint64_t emitted_before,
                                   const Counts& counts) const {
  return PushReport{
      .frames_in = frames_in,
      .emitted_before = emitted_before,
      .emitted_now = total_emitted_ - emitted_before,
      .total_frames_in = total_frames_in_,
      .total_emitted = total_emitted_,
      .clipped_frames = counts.clipped,
      .nonfinite_samples = counts.nonfinite,
      .clamped_samples = counts.clamped,
  };
}

}  // namespace zuvo::desktop::audio
