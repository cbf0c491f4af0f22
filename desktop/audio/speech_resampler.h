#pragma once
// Turns a capture segment's interleaved frames into signed 16-bit mono samples at 16000 Hz.
// Accounting is exact: after `finish` exactly ceil(frames in * 16000 / source rate) samples have
// been appended, and output sample n stands for the input instant n / 16000 s after the first
// frame. At 16000 Hz frames pass through (decode, down-mix, 16-bit); other rates go through
// libsoxr in fixed input chunks of at least 10 ms. Not thread-safe: one segment, one thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "desktop/audio/source_format.h"

struct soxr;  // libsoxr's converter, kept out of this header

namespace zuvo::desktop::audio {

inline constexpr std::uint32_t kSpeechRate = 16000;

enum class ResampleFailure : std::uint8_t {
  rate_unsupported,
  channels_unsupported,
  channel_out_of_range,
  partial_frame,
  push_too_large,
  already_finished,
  converter_failed,
};

std::string_view resample_failure_name(ResampleFailure failure);  // e.g. "partial_frame"

// The outcome of one successful push or `finish`; counters of "this call" unless named total.
struct PushReport {
  std::uint64_t frames_in = 0;  // 0 for finish
  std::uint64_t emitted_before = 0;
  std::uint64_t emitted_now = 0;
  std::uint64_t total_frames_in = 0;
  std::uint64_t total_emitted = 0;
  std::uint64_t clipped_frames = 0;     // frames with a considered sample at or beyond +-125/128
  std::uint64_t nonfinite_samples = 0;  // considered samples that were NaN or infinite
  std::uint64_t clamped_samples = 0;    // output samples clamped to the 16-bit range

  friend bool operator==(const PushReport&, const PushReport&) = default;
};

// Input frames per conversion step (K) and output samples it stands for (N); 1 and 1 at 16 kHz.
struct ChunkPlan {
  std::uint32_t input_chunk = 1;
  std::uint32_t output_chunk = 1;
};

// The plan for a source rate, or rate_unsupported when a chunk would exceed 16384.
std::expected<ChunkPlan, ResampleFailure> plan_chunks(std::uint32_t source_rate);

class SpeechResampler;
using ResamplerResult = std::expected<SpeechResampler, ResampleFailure>;
using PushResult = std::expected<PushReport, ResampleFailure>;

// Checks, in order: rate 8000..384000 (rate_unsupported), channels 1..64
// (channels_unsupported), channel < channels when pick_channel (channel_out_of_range), the
// chunk plan (rate_unsupported), the converter (converter_failed). Without pick_channel all
// channels are averaged.
ResamplerResult resample_to_16k(const SourceFormat& format, bool pick_channel,
                                std::uint16_t channel);

class SpeechResampler {
 public:
  SpeechResampler(SpeechResampler&&) noexcept;
  SpeechResampler& operator=(SpeechResampler&&) noexcept;
  ~SpeechResampler();

  // Whole interleaved frames, at most one second of them; new samples are appended to `out`.
  // Refused (partial_frame, converter_failed, already_finished, push_too_large, in that order)
  // without any change.
  PushResult push_bytes(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out);
  // `frames` frames of silence, converted like decoded input.
  PushResult push_silence(std::uint64_t frames, std::vector<std::int16_t>& out);
  // Flushes to the exact sample count; call once, after the last push.
  PushResult finish(std::vector<std::int16_t>& out);

  const SourceFormat& format() const { return format_; }
  ChunkPlan plan() const { return plan_; }
  std::uint64_t push_limit() const { return format_.sample_rate; }
  std::uint64_t total_frames_in() const { return total_frames_in_; }
  std::uint64_t total_emitted() const { return total_emitted_; }
  bool finished() const { return finished_; }
  bool failed() const { return failed_; }

 private:
  struct SoxrDelete {
    void operator()(soxr* converter) const;
  };
  struct Counts {
    std::uint64_t clipped = 0;
    std::uint64_t nonfinite = 0;
    std::uint64_t clamped = 0;
  };

  SpeechResampler() = default;
  friend ResamplerResult resample_to_16k(const SourceFormat&, bool, std::uint16_t);

  std::expected<void, ResampleFailure> check_push(std::uint64_t frames) const;
  // Converts whole chunks of pending input; false (and failed_ set) when the converter errs.
  bool convert_pending(std::vector<std::int16_t>& out, Counts& counts);
  bool convert_chunk(const float* chunk, std::uint64_t emit_limit, std::vector<std::int16_t>& out,
                     Counts& counts);
  bool drain(std::uint64_t emit_limit, std::vector<std::int16_t>& out, Counts& counts);
  void emit(const float* samples, std::size_t count, std::uint64_t emit_limit,
            std::vector<std::int16_t>& out, Counts& counts);
  PushReport report(std::uint64_t frames_in, std::uint64_t emitted_before,
                    const Counts& counts) const;

  SourceFormat format_;
  std::uint32_t bytes_per_frame_ = 0;
  bool pick_channel_ = false;
  std::uint16_t channel_ = 0;
  ChunkPlan plan_;
  std::unique_ptr<soxr, SoxrDelete> converter_;  // null in pass-through
  std::vector<float> pending_;                   // mono input not yet converted; < K between calls
  std::vector<float> converter_out_;
  std::uint64_t total_frames_in_ = 0;
  std::uint64_t produced_ = 0;  // converter outputs since creation
  std::uint64_t total_emitted_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace zuvo::desktop::audio
