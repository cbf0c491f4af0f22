// On-device recognition speed: a 10-20 s spoken English passage (espeak-ng, made once per run)
// through PocketSphinx. The counter "realtime" is audio seconds per processing second: above 1
// means faster than the speech is spoken.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "stt-core/engine/audio_processing.h"
#include "stt-core/engine/pocketsphinx_recognizer.h"
#include "stt-core/engine/test_models.h"
#include "testing/temp_home.h"

namespace {

namespace engine = zuvo::stt_core::engine;

constexpr const char* kPassage =
    "the weather today is good and i will call my mother in the evening. "
    "we will meet at the station at seven and walk to the park together. "
    "after dinner we can read a book and go to bed early";

void BM_PocketSphinxRealTimeFactor(benchmark::State& state) {
  const auto model = engine::testing::debian_pocketsphinx_model();
  if (!model || !engine::testing::espeak_available()) {
    state.SkipWithError("needs pocketsphinx-en-us and espeak-ng");
    return;
  }
  zuvo::testing::TempDir scratch;
  int rate = 0;
  const auto spoken = engine::testing::speak(kPassage, &rate, scratch.path());
  if (!spoken) {
    state.SkipWithError("espeak-ng failed");
    return;
  }
  const auto audio = engine::preprocess_audio(*spoken, static_cast<std::uint32_t>(rate));
  const engine::PocketSphinxFiles files{*model / "en-us", *model / "en-us.lm.bin",
                                        *model / "cmudict-en-us.dict", "en-us"};
  auto recognizer = engine::open_pocketsphinx_recognizer(files);
  if (!recognizer) {
    state.SkipWithError("pocketsphinx did not start");
    return;
  }
  const engine::TranscribeRequest request;
  const double audio_seconds = static_cast<double>(audio.size()) / 16000;
  for (auto _ : state) {
    auto heard = (*recognizer)->recognise(audio, request);
    benchmark::DoNotOptimize(heard);
  }
  state.counters["audio_s"] = audio_seconds;
  state.counters["realtime"] = benchmark::Counter(
      audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PocketSphinxRealTimeFactor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
