// The engine exports bound by name through dlopen, as the hub's speech worker binds them; every
// answer text goes back through zuvo_stt_string_free.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stt-core/engine/test_models.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"
#include "zuvo_stt_ffi.h"

namespace {

namespace fs = std::filesystem;
namespace models = zuvo::stt_core::engine::testing;
using Json = nlohmann::json;
using Samples = std::vector<std::int16_t>;

class EngineExports : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(ZUVO_STT_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    bind(free_, "zuvo_stt_string_free");
    bind(create_, "zuvo_stt_engine_create");
    bind(destroy_, "zuvo_stt_engine_destroy");
    bind(is_ready_, "zuvo_stt_engine_is_ready");
    bind(load_, "zuvo_stt_engine_load");
    bind(unload_, "zuvo_stt_engine_unload");
    bind(transcribe_, "zuvo_stt_transcribe");
    bind(has_speech_, "zuvo_stt_has_speech");
    bind(preprocess_, "zuvo_stt_preprocess");
    bind(agc_, "zuvo_stt_agc");
    bind(samples_free_, "zuvo_stt_samples_free");
    bind(vad_, "zuvo_stt_vad");
    models_ = dir_.path() / "Models";
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }

  template <class F>
  void bind(F*& slot, const char* name) {
    slot = reinterpret_cast<F*>(dlsym(library_, name));
    ASSERT_NE(slot, nullptr) << name;
  }

  std::string take(char* answer) {
    EXPECT_NE(answer, nullptr);
    if (answer == nullptr) return {};
    std::string text = answer;
    free_(answer);
    return text;
  }
  // Null (success) stays empty; an answer is taken.
  std::string take_or_empty(char* answer) { return answer == nullptr ? std::string() : take(answer); }

  ZuvoSttEngine* create(const std::string& options) {
    ZuvoSttEngine* engine = nullptr;
    EXPECT_EQ(take_or_empty(create_(options.c_str(), &engine)), "");
    EXPECT_NE(engine, nullptr);
    return engine;
  }
  ZuvoSttEngine* create_over_models() {
    return create(Json{{"engineId", "transcribe.cpp"}, {"modelDir", models_.string()}}.dump());
  }
  std::string transcribe(ZuvoSttEngine* engine, const Samples& samples,
                         const char* request = "{}") {
    return take(transcribe_(engine, samples.data(), samples.size(), request));
  }

  static std::string error(const char* kind, const char* message) {
    return std::string(R"({"error":{"kind":")") + kind + R"(","message":")" + message +
           R"("},"ok":false})";
  }

  void* library_ = nullptr;
  decltype(&zuvo_stt_string_free) free_ = nullptr;
  decltype(&zuvo_stt_engine_create) create_ = nullptr;
  decltype(&zuvo_stt_engine_destroy) destroy_ = nullptr;
  decltype(&zuvo_stt_engine_is_ready) is_ready_ = nullptr;
  decltype(&zuvo_stt_engine_load) load_ = nullptr;
  decltype(&zuvo_stt_engine_unload) unload_ = nullptr;
  decltype(&zuvo_stt_transcribe) transcribe_ = nullptr;
  decltype(&zuvo_stt_has_speech) has_speech_ = nullptr;
  decltype(&zuvo_stt_preprocess) preprocess_ = nullptr;
  decltype(&zuvo_stt_agc) agc_ = nullptr;
  decltype(&zuvo_stt_samples_free) samples_free_ = nullptr;
  decltype(&zuvo_stt_vad) vad_ = nullptr;
  zuvo::testing::TempDir dir_;
  fs::path models_;
};

const Samples kTone = zuvo::testing::sine_samples(300, 1000, 16000, 0.2);

TEST_F(EngineExports, CreateRefusals) {
  ZuvoSttEngine* engine = nullptr;
  EXPECT_EQ(take(create_(nullptr, nullptr)), error("InvalidArgument", "out_engine is null"));
  EXPECT_EQ(take(create_("{", nullptr)), error("InvalidArgument", "out_engine is null"));
  const auto untouched = reinterpret_cast<ZuvoSttEngine*>(0x1);
  engine = untouched;
  EXPECT_EQ(take(create_(nullptr, &engine)), error("InvalidArgument", "null string argument"));
  EXPECT_TRUE(take(create_("{", &engine)).starts_with(
      R"({"error":{"kind":"InvalidArgument","message":"invalid JSON: )"));
  for (const char* options : {"{}", "null", "[]"}) {
    EXPECT_EQ(take(create_(options, &engine)), error("InvalidArgument", "unknown engine id: "));
  }
  EXPECT_TRUE(take(create_(R"({"engineId":"sherpa-onnx"})", &engine))
                  .starts_with(R"({"error":{"kind":"FeatureDisabled",)"));
  EXPECT_TRUE(take(create_(R"({"engineId":"llama.cpp"})", &engine))
                  .starts_with(R"({"error":{"kind":"EngineFailure","message":"engine init failed: )"));
  EXPECT_EQ(engine, untouched);
}

TEST_F(EngineExports, NullHandles) {
  destroy_(nullptr);
  EXPECT_FALSE(is_ready_(nullptr));
  EXPECT_EQ(take(load_(nullptr, "m")), error("InvalidArgument", "null engine handle"));
  EXPECT_EQ(take(unload_(nullptr)), error("InvalidArgument", "null engine handle"));
  EXPECT_EQ(take(transcribe_(nullptr, nullptr, 5, "{}")),
            error("InvalidArgument", "null engine handle"));
}

TEST_F(EngineExports, LifeCycleWithAScriptedModel) {
  ASSERT_TRUE(models::install_scripted_model(
      models_, "scripted-en",
      R"({"text":"turn on the lights","language":"en",
          "segments":[{"text":"turn on the lights","startSec":0.25,"endSec":0.75}]})"));
  auto* engine = create_over_models();
  EXPECT_FALSE(is_ready_(engine));
  EXPECT_EQ(take(unload_(engine)), R"({"ok":true,"result":true})");

  // Before any model: the engine's own failure; the handle stays usable.
  EXPECT_EQ(transcribe(engine, kTone),
            error("EngineFailure", "engine failure: no model loaded"));
  EXPECT_EQ(take(load_(engine, "absent")),
            R"({"error":{"kind":"ModelMissing","message":"model missing: absent","modelId":"absent"},"ok":false})");
  EXPECT_EQ(take(load_(engine, nullptr)), error("InvalidArgument", "null string argument"));

  for (int twice = 0; twice < 2; ++twice) {
    const auto loaded = Json::parse(take(load_(engine, "scripted-en")));
    ASSERT_EQ(loaded["ok"], true) << loaded;
    EXPECT_EQ(loaded["result"]["loaded"], true);
    EXPECT_EQ(loaded["result"]["backend"], "scripted");
    EXPECT_EQ(loaded["result"]["onGpu"], false);
    EXPECT_TRUE(loaded["result"]["warmupMs"].is_number_unsigned());
  }
  EXPECT_TRUE(is_ready_(engine));

  EXPECT_EQ(transcribe(engine, kTone, R"({"language":"en"})"),
            R"({"ok":true,"result":{"avgLogprob":null,"confidence":null,"detectedLanguage":"en",)"
            R"("hallucinationScore":0,"noSpeechProb":null,"outputLanguage":null,)"
            R"("processingApplied":{"casing":false,"numbers":false,"punctuation":false,"server":false},)"
            R"("scriptConversionOutcome":null,"segments":[{"endSec":0.75,"speakerId":null,)"
            R"("startSec":0.25,"text":"turn on the lights"}],"text":"turn on the lights"}})");
  EXPECT_EQ(take(transcribe_(engine, kTone.data(), kTone.size(), "[")).substr(0, 60),
            R"({"error":{"kind":"InvalidArgument","message":"invalid JSON: )");
  EXPECT_EQ(take(transcribe_(engine, nullptr, 3, "{}")),
            error("InvalidArgument", "null sample buffer"));
  // A null buffer with no samples is an empty buffer: the engine hears no speech.
  EXPECT_EQ(take(transcribe_(engine, nullptr, 0, "{}")),
            error("NoSpeechDetected", "no speech detected in the audio"));

  EXPECT_EQ(take(unload_(engine)), R"({"ok":true,"result":true})");
  EXPECT_FALSE(is_ready_(engine));
  destroy_(engine);
}

TEST_F(EngineExports, ScriptedEngineFailuresKeepTheirKinds) {
  const struct {
    const char* error;
    const char* answer;
  } cases[] = {
      {R"({"kind":"LowConfidence","hallucinationScore":97,"suggestDiscard":true})",
       R"j({"error":{"hallucinationScore":97,"kind":"LowConfidence","message":"low confidence (hallucination_score 97, suggest_discard true)","suggestDiscard":true},"ok":false})j"},
      {R"({"kind":"OutputTruncated","partialText":"and then"})",
       R"j({"error":{"kind":"OutputTruncated","message":"transcribe.cpp stopped at its decode budget before the end of the audio; transcribe shorter takes","partialText":"and then","truncated":true},"ok":false})j"},
      {R"({"kind":"BackendFailure","backend":"cuda","detail":"lost"})",
       R"j({"error":{"backend":"cuda","kind":"BackendFailure","message":"transcribe.cpp backend failure on cuda: lost"},"ok":false})j"},
      {R"({"kind":"UnsupportedLanguage","code":"tlh","detail":"no"})",
       R"j({"error":{"code":"tlh","kind":"UnsupportedLanguage","message":"transcribe.cpp model cannot do this request (language tlh): no"},"ok":false})j"},
      {R"({"kind":"Transient","retryable":true})",
       R"j({"error":{"kind":"Transient","message":"transient failure (retryable true)","retryable":true},"ok":false})j"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto id = "failing-" + std::to_string(n++);
    ASSERT_TRUE(models::install_scripted_model(models_, id,
                                               std::string(R"({"transcribeError":)") + c.error + "}"));
    auto* engine = create_over_models();
    ASSERT_EQ(take(load_(engine, id.c_str())).substr(0, 20), R"({"ok":true,"result":)");
    EXPECT_EQ(transcribe(engine, kTone), c.answer);
    EXPECT_TRUE(is_ready_(engine));
    destroy_(engine);
  }
}

TEST_F(EngineExports, TranscriptionsOnOneHandleFromManyThreads) {
  ASSERT_TRUE(models::install_scripted_model(models_, "m", R"({"text":"same"})"));
  auto* engine = create_over_models();
  ASSERT_EQ(take(load_(engine, "m")).substr(0, 20), R"({"ok":true,"result":)");
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        char* answer = transcribe_(engine, kTone.data(), kTone.size(), "{}");
        if (std::string(answer).find(R"("text":"same")") != std::string::npos) ++good;
        free_(answer);
        EXPECT_TRUE(is_ready_(engine));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 20);
  destroy_(engine);
}

TEST_F(EngineExports, HasSpeech) {
  Samples late(3200, 0);
  late.insert(late.end(), 1600, 132);
  const Samples loud(3200, 132);
  const Samples quiet(3200, 131);
  const auto speech = [&](const Samples& s) { return take(has_speech_(s.data(), s.size(), 16000)); };
  EXPECT_EQ(speech(loud), R"({"ok":true,"result":{"hasSpeech":true}})");
  EXPECT_EQ(speech(quiet), R"({"ok":true,"result":{"hasSpeech":false}})");
  EXPECT_EQ(speech(late), R"({"ok":true,"result":{"hasSpeech":true}})");
  EXPECT_EQ(take(has_speech_(nullptr, 0, 16000)), R"({"ok":true,"result":{"hasSpeech":false}})");
  EXPECT_EQ(take(has_speech_(nullptr, 5, 0)), error("InvalidArgument", "null sample buffer"));
  EXPECT_EQ(take(has_speech_(loud.data(), loud.size(), 0)),
            error("InvalidArgument", "sample_rate must be > 0"));
}

TEST_F(EngineExports, PreprocessAndAgcHandOutBuffers) {
  const auto tone = zuvo::testing::sine_samples(440, 1000, 48000, 0.3);
  int16_t* out = nullptr;
  size_t count = 0;
  ASSERT_EQ(preprocess_(tone.data(), tone.size(), 48000, &out, &count), nullptr);
  EXPECT_EQ(count, 16000u);
  ASSERT_NE(out, nullptr);
  samples_free_(out);
  samples_free_(out);  // the second free is ignored
  Samples never_handed_out(4);
  samples_free_(never_handed_out.data());
  samples_free_(nullptr);

  ASSERT_EQ(preprocess_(nullptr, 0, 16000, &out, &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_NE(out, nullptr);  // a placeholder, never read
  samples_free_(out);

  const auto loud = zuvo::testing::sine_samples(440, 1000, 16000, 0.8);
  ASSERT_EQ(agc_(loud.data(), loud.size(), 16000, &out, &count), nullptr);
  EXPECT_EQ(Samples(out, out + count), loud);
  samples_free_(out);

  for (auto* process : {preprocess_, agc_}) {
    int16_t* kept = reinterpret_cast<int16_t*>(0x2);
    size_t kept_count = 7;
    EXPECT_EQ(take(process(tone.data(), tone.size(), 16000, nullptr, &kept_count)),
              error("InvalidArgument", "null pointer argument"));
    EXPECT_EQ(take(process(tone.data(), tone.size(), 16000, &kept, nullptr)),
              error("InvalidArgument", "null pointer argument"));
    EXPECT_EQ(take(process(nullptr, 3, 16000, &kept, &kept_count)),
              error("InvalidArgument", "null pointer argument"));
    EXPECT_EQ(take(process(tone.data(), tone.size(), 0, &kept, &kept_count)),
              error("InvalidArgument", "sample_rate must be > 0"));
    EXPECT_EQ(kept, reinterpret_cast<int16_t*>(0x2));
    EXPECT_EQ(kept_count, 7u);
  }
}

TEST_F(EngineExports, VadIsNotInThisBuild) {
  for (const char* argument : {static_cast<const char*>(nullptr), "{"}) {
    const auto answer = take(vad_(argument));
    EXPECT_TRUE(answer.starts_with(R"({"error":{"kind":"FeatureDisabled","message":")"));
    EXPECT_NE(answer.find("`sherpa`"), std::string::npos);
  }
}

// Real speech through the on-device recogniser: espeak-ng speaks, the library resamples it
// with its own pre-processing, and PocketSphinx recognises it.
TEST_F(EngineExports, RecognisesSpokenEnglishOnDevice) {
  if (!models::debian_pocketsphinx_model()) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
  if (!models::espeak_available()) GTEST_SKIP() << "espeak-ng is not installed";
  ASSERT_TRUE(models::install_pocketsphinx_model(models_, "en-us-pocketsphinx"));
  int rate = 0;
  auto spoken = models::speak("the weather today is good and i will call my mother", &rate,
                              dir_.path());
  ASSERT_TRUE(spoken) << spoken.error().message;
  ASSERT_NE(rate, 16000);

  int16_t* resampled = nullptr;
  size_t count = 0;
  ASSERT_EQ(preprocess_(spoken->data(), spoken->size(), static_cast<uint32_t>(rate), &resampled,
                        &count),
            nullptr);
  const Samples audio(resampled, resampled + count);
  samples_free_(resampled);

  auto* engine = create_over_models();
  const auto loaded = Json::parse(take(load_(engine, "en-us-pocketsphinx")));
  ASSERT_EQ(loaded["ok"], true) << loaded;
  EXPECT_EQ(loaded["result"]["backend"], "pocketsphinx");

  const auto answer = Json::parse(transcribe(engine, audio, R"({"wantWordTimestamps":true})"));
  ASSERT_EQ(answer["ok"], true) << answer;
  const auto text = answer["result"]["text"].get<std::string>();
  int heard = 0;
  for (const char* word : {"weather", "today", "will", "call", "mother"}) {
    if (text.find(word) != std::string::npos) ++heard;
  }
  EXPECT_GE(heard, 2) << text;
  EXPECT_EQ(answer["result"]["detectedLanguage"], "en");
  const auto& segments = answer["result"]["segments"];
  ASSERT_FALSE(segments.empty());
  double last_end = 0;
  for (const auto& s : segments) {
    EXPECT_GE(s["startSec"].get<double>(), last_end - 1e-9);
    EXPECT_GT(s["endSec"].get<double>(), s["startSec"].get<double>());
    last_end = s["endSec"].get<double>();
  }
  EXPECT_LE(last_end, static_cast<double>(audio.size()) / 16000 + 0.05);

  // The model recognises English only.
  EXPECT_EQ(Json::parse(transcribe(engine, audio, R"({"language":"de"})"))["error"]["kind"],
            "UnsupportedLanguage");
  destroy_(engine);
}

}  // namespace
