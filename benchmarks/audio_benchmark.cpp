// One minute of 48 kHz stereo float microphone audio to 16 kHz mono 16-bit through the speech
// resampler, fed as 10 ms packets the way a capture delivers it, beside plain libsoxr doing the
// same rate conversion at the same quality.
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "desktop/audio/speech_resampler.h"

namespace {

namespace audio = zuvo::desktop::audio;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kSeconds = 60;
constexpr std::size_t kFrames = kRate * kSeconds;
constexpr std::size_t kPacketFrames = 480;  // 10 ms

// Two tones and a little noise per channel, interleaved.
const std::vector<float>& stereo_input() {
  static const std::vector<float> samples = [] {
    std::vector<float> s(kFrames * 2);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < kFrames; ++i) {
      double t = double(i) / kRate;
      noise = noise * 1664525u + 1013904223u;
      float n = float(noise >> 8) / float(1u << 24) * 0.02f - 0.01f;
      s[2 * i] = float(0.3 * std::sin(2 * std::numbers::pi * 440 * t)) + n;
      s[2 * i + 1] = float(0.2 * std::sin(2 * std::numbers::pi * 3100 * t)) - n;
    }
    return s;
  }();
  return samples;
}

void set_counters(benchmark::State& state) {
  state.counters["audio_s_per_s"] = benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}

// Our path: decode, down-mix, 480-frame soxr steps, 16-bit rounding, exact flush.
void BM_SpeechResampler_48kStereoF32(benchmark::State& state) {
  const auto& input = stereo_input();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  const std::size_t packet_bytes = kPacketFrames * 2 * sizeof(float);
  std::vector<std::int16_t> out;
  out.reserve(kSeconds * 16000 + 16);
  for (auto _ : state) {
    out.clear();
    auto r = audio::resample_to_16k({kRate, 2, audio::SourceSampleKind::f32}, false, 0);
    if (!r) state.SkipWithError("create");
    for (std::size_t at = 0; at < input.size() * sizeof(float); at += packet_bytes) {
      if (!r->push_bytes({bytes + at, packet_bytes}, out)) state.SkipWithError("push");
    }
    if (!r->finish(out)) state.SkipWithError("finish");
    benchmark::DoNotOptimize(out.data());
  }
  set_counters(state);
}
BENCHMARK(BM_SpeechResampler_48kStereoF32)->Unit(benchmark::kMillisecond);

soxr_t plain_soxr(unsigned channels, soxr_datatype_t out_type) {
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, out_type);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  return soxr_create(kRate, 16000, channels, &error, &io, &quality, &runtime);
}

// Plain libsoxr, one call over the whole minute: stereo float in, stereo 16-bit out (no
// down-mix, so it filters twice the channels).
void BM_SoxrOneshot_48kStereoF32(benchmark::State& state) {
  const auto& input = stereo_input();
  std::vector<std::int16_t> out(kSeconds * 16000 * 2 + 64);
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
  io.flags = SOXR_NO_DITHER;
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  for (auto _ : state) {
    std::size_t done = 0;
    soxr_error_t error = soxr_oneshot(kRate, 16000, 2, input.data(), kFrames, nullptr, out.data(),
                                      out.size() / 2, &done, &io, &quality, &runtime);
    if (error != nullptr) state.SkipWithError(error);
    benchmark::DoNotOptimize(out.data());
  }
  set_counters(state);
}
BENCHMARK(BM_SoxrOneshot_48kStereoF32)->Unit(benchmark::kMillisecond);

// Plain libsoxr on the same packets, after a plain down-mix: the same filtering work as ours.
void BM_SoxrProcess_48kDownmixedMono(benchmark::State& state) {
  const auto& input = stereo_input();
  std::vector<float> mono(kPacketFrames);
  std::vector<float> out(kSeconds * 16000 + 4096);
  for (auto _ : state) {
    soxr_t s = plain_soxr(1, SOXR_FLOAT32_I);
    std::size_t total = 0;
    for (std::size_t f = 0; f < kFrames; f += kPacketFrames) {
      for (std::size_t i = 0; i < kPacketFrames; ++i) {
        mono[i] = 0.5f * (input[2 * (f + i)] + input[2 * (f + i) + 1]);
      }
      std::size_t used = 0, got = 0;
      soxr_process(s, mono.data(), kPacketFrames, &used, out.data() + total, out.size() - total, &got);
      total += got;
    }
    std::size_t got = 0;
    soxr_process(s, nullptr, 0, nullptr, out.data() + total, out.size() - total, &got);
    soxr_delete(s);
    benchmark::DoNotOptimize(out.data());
  }
  set_counters(state);
}
BENCHMARK(BM_SoxrProcess_48kDownmixedMono)->Unit(benchmark::kMillisecond);

}  // namespace
