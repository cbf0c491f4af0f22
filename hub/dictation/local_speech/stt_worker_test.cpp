// The speech worker end to end: this test program is started again as the worker child (the
// hub's executable does the same with --zuvo-stt-worker), loads the built speech library and
// answers over its real pipes.
#include "hub/dictation/local_speech/stt_worker.h"

#include <cstdio>
#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

#include "base/test_child.h"
#include "desktop/audio/speech_resampler.h"
#include "hub/dictation/local_speech/local_dictation.h"
#include "hub/dictation/local_speech/speech_worker.h"
#include "stt-core/engine/test_models.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::local_speech {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace fs = std::filesystem;
namespace models = stt_core::engine::testing;

void read_until_end() {
  while (std::fgetc(stdin) != EOF) {
  }
}

const base::test_child::Job worker_job("stt-worker", [](const std::string&) -> int { run_speech_worker_and_exit(); });
const base::test_child::Job silent_job("stt-silent", [](const std::string&) {
  read_until_end();
  return 0;
});
const base::test_child::Job exit_job("stt-exit-3", [](const std::string&) {
  std::fgetc(stdin);
  return 3;
});
const base::test_child::Job garbage_job("stt-garbage", [](const std::string&) {
  std::fgetc(stdin);
  std::fputs("@@zuvo-stt@@not json\n", stdout);
  std::fflush(stdout);
  read_until_end();
  return 0;
});
const base::test_child::Job abort_job("stt-abort", [](const std::string&) -> int {
  std::fgetc(stdin);
  std::fputs("first\r\nsecond\n", stderr);
  std::fflush(stderr);
  std::abort();
});

class SpeechWorker : public ::testing::Test {
 protected:
  fs::path models_folder() const { return dir_.path() / "zuvo" / "Models"; }

  SttWorkerOptions options(std::string job, std::string accelerator = "auto") const {
    SttWorkerOptions o;
    o.accelerator = std::move(accelerator);
    o.environment = {{"ZUVO_TEST_CHILD_JOB", std::move(job)},
                     {"ZUVO_STT_ENGINE_DIR", fs::path(ZUVO_STT_FFI_PATH).parent_path().string()},
                     {"APPDATA", dir_.path().string()}};
    return o;
  }
  std::unique_ptr<SttWorker> spawn(const SttWorkerOptions& o) {
    auto worker = stt_worker_spawn(o);
    EXPECT_TRUE(worker) << worker.error().message;
    return worker ? std::move(*worker) : nullptr;
  }

  testing::TempDir dir_;
};

base::Result<SttEnvelope> call(SttWorker& worker, Json request, std::span<const std::int16_t> samples = {},
                               std::chrono::nanoseconds timeout = 120s) {
  return stt_worker_call(worker, request, samples, timeout);
}

TEST(SttWorkerRequest, WireBytesCarryTheSampleCountAndTheSamples) {
  EXPECT_EQ(stt_worker_request_bytes({{"op", "hello"}}, {}), "{\"op\":\"hello\",\"samples\":0}\n");
  const std::int16_t samples[] = {1, -2};
  EXPECT_EQ(stt_worker_request_bytes({{"samples", "x"}, {"op", "transcribe"}, {"request", Json::object()}}, samples),
            std::string("{\"op\":\"transcribe\",\"request\":{},\"samples\":2}\n") + std::string("\x01\x00\xfe\xff", 4));
}

TEST_F(SpeechWorker, LoadsAModelAndTranscribesOverItsPipes) {
  ASSERT_TRUE(models::install_scripted_model(models_folder(), "scripted-en", R"({"text":"turn on the lights"})"));
  auto worker = spawn(options("stt-worker"));
  ASSERT_TRUE(worker);
  EXPECT_EQ(call(*worker, {{"op", "hello"}}).value(), SttEnvelope(Json(true)));
  const auto missing = call(*worker, {{"op", "load"}, {"model", "absent"}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->error(), (SttError{"ModelMissing", "model missing: absent"}));
  const auto loaded = call(*worker, {{"op", "load"}, {"model", "scripted-en"}});
  ASSERT_TRUE(loaded && *loaded) << (loaded ? loaded->error().message : loaded.error().message);
  const auto tone = zuvo::testing::sine_samples(300, 1000, 16000, 0.3);
  const auto heard = call(*worker, {{"op", "transcribe"}, {"request", {{"language", "en"}}}}, tone);
  ASSERT_TRUE(heard && *heard);
  EXPECT_EQ((**heard)["text"], "turn on the lights");
  EXPECT_EQ(call(*worker, {{"op", "unload"}}).value(), SttEnvelope(Json(true)));
  // Dropping the handle ends the child and its readers.
  const int pid = worker->child().id();
  worker.reset();
  EXPECT_NE(pid, 0);
}

TEST_F(SpeechWorker, RecognisesSpokenEnglishOnThisPc) {
  if (!models::debian_pocketsphinx_model()) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
  if (!models::espeak_available()) GTEST_SKIP() << "espeak-ng is not installed";
  ASSERT_TRUE(models::install_pocketsphinx_model(models_folder(), "en-us-pocketsphinx"));
  int rate = 0;
  auto spoken = models::speak("the weather today is good and i will call my mother", &rate, dir_.path());
  ASSERT_TRUE(spoken) << spoken.error().message;
  auto resampler = desktop::audio::resample_to_16k({static_cast<std::uint32_t>(rate), 1}, false, 0);
  ASSERT_TRUE(resampler);
  std::vector<std::int16_t> audio;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(spoken->data());
  for (std::size_t at = 0; at < spoken->size(); at += static_cast<std::size_t>(rate)) {
    const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(rate), spoken->size() - at);
    ASSERT_TRUE(resampler->push_bytes({bytes + at * 2, frames * 2}, audio));
  }
  ASSERT_TRUE(resampler->finish(audio));

  auto worker = spawn(options("stt-worker", "cpu"));
  ASSERT_TRUE(worker);
  const auto loaded = call(*worker, {{"op", "load"}, {"model", "en-us-pocketsphinx"}});
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((**loaded)["backend"], "pocketsphinx");
  const auto heard = call(*worker, {{"op", "transcribe"}, {"request", Json::object()}}, audio);
  ASSERT_TRUE(heard && *heard) << (heard ? heard->error().message : heard.error().message);
  const auto text = (**heard)["text"].get<std::string>();
  int words = 0;
  for (const char* word : {"weather", "today", "will", "call", "mother"}) {
    if (text.find(word) != std::string::npos) ++words;
  }
  EXPECT_GE(words, 2) << text;
}

TEST_F(SpeechWorker, CrashTestEndsTheWorkerMidTranscriptionOffTheProcessorOnly) {
  ASSERT_TRUE(models::install_scripted_model(models_folder(), "m", R"({"text":"fine"})"));
  const auto tone = zuvo::testing::sine_samples(300, 500, 16000, 0.3);
  for (const char* accel : {"cuda", "cpu"}) {
    auto o = options("stt-worker", accel);
    o.environment.emplace_back("ZUVO_STT_WORKER_CRASH", "1");
    auto worker = spawn(o);
    ASSERT_TRUE(worker);
    ASSERT_TRUE(call(*worker, {{"op", "load"}, {"model", "m"}}));
    const auto heard = call(*worker, {{"op", "transcribe"}}, tone);
    if (std::string(accel) == "cpu") {
      ASSERT_TRUE(heard && *heard);
      EXPECT_EQ((**heard)["text"], "fine");
    } else {
      ASSERT_FALSE(heard);
      EXPECT_EQ(heard.error(), (base::Error{"stt_worker_stopped", "the worker stopped (exit code: 7)"}));
    }
  }
}

TEST_F(SpeechWorker, WorkerStoppedTellsHowItEndedAndItsLastErrorLines) {
  testing::TempDir empty;
  const fs::path own_folder = fs::read_symlink("/proc/self/exe").parent_path();
  auto no_library = options("stt-worker");
  no_library.environment[1].second = empty.path().string();
  const struct {
    SttWorkerOptions options;
    std::string want;
  } cases[] = {
      {options("stt-exit-3"), "the worker stopped (exit code: 3)"},
      {options("stt-abort"), "the worker stopped (signal: 6): first | second"},
      {no_library, "the worker stopped (exit code: 1): no speech engine: " +
                       (empty.path() / "libzuvo_stt_ffi.so").string() + " (absent); " +
                       (own_folder / "libzuvo_stt_ffi.so").string() + " (absent)"},
  };
  for (const auto& c : cases) {
    auto worker = spawn(c.options);
    ASSERT_TRUE(worker);
    const auto first = call(*worker, {{"op", "hello"}});
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), (base::Error{"stt_worker_stopped", c.want}));
    // A worker that stopped stays stopped.
    EXPECT_EQ(call(*worker, {{"op", "hello"}}).error().code, "stt_worker_stopped");
  }
}

TEST_F(SpeechWorker, NoAnswerWithinTheTimeOutEndsTheWorker) {
  auto worker = spawn(options("stt-silent"));
  ASSERT_TRUE(worker);
  const auto answer = call(*worker, {{"op", "hello"}}, {}, 1500ms);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), (base::Error{"stt_no_answer", "no answer in 1 s"}));
  EXPECT_TRUE(worker->child().exit_status().has_value());
}

TEST_F(SpeechWorker, AReplyThatIsNoEnvelopeIsAnEngineFailure) {
  auto worker = spawn(options("stt-garbage"));
  ASSERT_TRUE(worker);
  const auto answer = call(*worker, {{"op", "hello"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error(), (SttError{"EngineFailure", "unreadable answer: not JSON"}));
}

class LocalDictationTakes : public SpeechWorker {
 protected:
  std::unique_ptr<LocalDictation> start(std::string model, SttWorkerOptions worker) {
    auto local = LocalDictation::start({.worker = std::move(worker), .model_id = std::move(model)});
    EXPECT_TRUE(local);
    return local ? std::move(*local) : nullptr;
  }
  static LocalWords words_of(LocalDictation& local, std::vector<std::int16_t> samples, std::string language = "") {
    std::promise<LocalWords> heard;
    local.transcribe(std::move(samples), std::move(language), [&](LocalWords words) { heard.set_value(std::move(words)); });
    return heard.get_future().get();
  }
};

TEST_F(LocalDictationTakes, TakesAreTranscribedByOneWorkerInTurn) {
  ASSERT_TRUE(models::install_scripted_model(models_folder(), "scripted-en", R"({"text":"turn on the lights"})"));
  auto local = start("scripted-en", options("stt-worker"));
  ASSERT_TRUE(local);
  const auto tone = zuvo::testing::sine_samples(300, 500, 16000, 0.3);
  EXPECT_EQ(words_of(*local, tone, "en"), LocalWords("turn on the lights"));
  EXPECT_EQ(words_of(*local, tone), LocalWords("turn on the lights"));
  EXPECT_EQ(words_of(*local, {}).error().code, kNoSpeech);
}

TEST_F(LocalDictationTakes, FailuresComeBackAsValues) {
  ASSERT_TRUE(models::install_scripted_model(models_folder(), "m", R"({"text":"fine"})"));
  const auto tone = zuvo::testing::sine_samples(300, 500, 16000, 0.3);
  {
    auto local = start("absent", options("stt-worker"));
    EXPECT_EQ(words_of(*local, tone).error(), (base::Error{"local_speech_failed", "ModelMissing: model missing: absent"}));
  }
  {
    // The worker ends mid-transcription every time: a fresh one is tried once, then the take fails.
    auto o = options("stt-worker", "cuda");
    o.environment.emplace_back("ZUVO_STT_WORKER_CRASH", "1");
    auto local = start("m", o);
    EXPECT_EQ(words_of(*local, tone).error(), (base::Error{"stt_worker_stopped", "the worker stopped (exit code: 7)"}));
  }
  {
    auto o = options("stt-worker");
    o.program = dir_.path() / "no-such-program";
    auto local = start("m", o);
    EXPECT_EQ(words_of(*local, tone).error().code, "not_found");
  }
}

}  // namespace
}  // namespace zuvo::hub::dictation::local_speech
