// The engine exports' readers, answer writers and error routing, in-process.
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "stt-ffi/engine_exports_errors.h"
#include "stt-ffi/engine_exports_handle.h"
#include "stt-ffi/engine_exports_options.h"
#include "stt-ffi/engine_exports_request.h"
#include "stt-ffi/envelope.h"
#include "stt-ffi/model_folder.h"

namespace zuvo::stt_ffi {
namespace {

using namespace stt_core::engine;

std::string take(char* answer) {
  std::string text = answer != nullptr ? answer : "";
  std::free(answer);
  return text;
}

EngineOptions options_of(const char* text) { return read_engine_options(Json::parse(text)); }

TEST(ReadEngineOptions, DefaultsForAnythingButAnObject) {
  for (const char* text : {"{}", "null", "[1,2]", "\"transcribe.cpp\""}) {
    const auto options = options_of(text);
    EXPECT_EQ(options.engine_id, "") << text;
    EXPECT_EQ(options.app_name, "zuvo");
    EXPECT_EQ(options.model_dir, default_models_folder("zuvo"));
    EXPECT_EQ(options.unload_policy, UnloadPolicy{});
    EXPECT_EQ(options.threads, 0u);
    EXPECT_EQ(options.accel, Accel::Auto);
  }
}

TEST(ReadEngineOptions, Members) {
  const auto options = options_of(
      R"({"engineId":"transcribe.cpp","appName":"other","acceptedLicenses":["a",1,null,"b"],
          "device":{"accel":"vulkan","threads":4},"unloadPolicy":"immediate"})");
  EXPECT_EQ(options.engine_id, "transcribe.cpp");
  EXPECT_EQ(options.app_name, "other");
  EXPECT_EQ(options.model_dir, default_models_folder("other"));
  EXPECT_EQ(options.accepted_licenses, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(options.accel, Accel::Vulkan);
  EXPECT_EQ(options.threads, 4u);
  EXPECT_EQ(options.unload_policy.kind, UnloadPolicy::Kind::Immediate);

  const auto typed_wrong = options_of(
      R"({"engineId":5,"modelDir":" /x/ ","appName":true,"device":{"accel":"CUDA","threads":-2}})");
  EXPECT_EQ(typed_wrong.engine_id, "");
  EXPECT_EQ(typed_wrong.model_dir, " /x/ ");  // taken unchanged
  EXPECT_EQ(typed_wrong.app_name, "zuvo");
  EXPECT_EQ(typed_wrong.accel, Accel::Auto);
  EXPECT_EQ(typed_wrong.threads, 0u);
}

TEST(ReadEngineOptions, UnloadPolicyTable) {
  using K = UnloadPolicy::Kind;
  const struct {
    const char* json;
    UnloadPolicy policy;
  } cases[] = {
      {R"("immediate")", {K::Immediate, 0}},
      {R"("Immediate")", {K::Never, 0}},
      {R"("never")", {K::Never, 0}},
      {"null", {K::Never, 0}},
      {R"({"afterMinutes":0})", {K::AfterMinutes, 2}},
      {R"({"afterMinutes":30})", {K::AfterMinutes, 30}},
      {R"({"afterMinutes":500})", {K::AfterMinutes, 60}},
      {R"({"afterMinutes":4294967301})", {K::AfterMinutes, 5}},  // low 32 bits
      {R"({"afterMinutes":-5})", {K::Never, 0}},
      {R"({"afterMinutes":1.5})", {K::Never, 0}},
      {R"({})", {K::Never, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_unload_policy(Json::parse(c.json)), c.policy) << c.json;
}

TEST(ParseAccel, ExactNamesOnly) {
  EXPECT_EQ(parse_accel("cpu"), Accel::Cpu);
  EXPECT_EQ(parse_accel("directml"), Accel::DirectMl);
  EXPECT_EQ(parse_accel("coreml"), Accel::CoreMl);
  EXPECT_EQ(parse_accel("qnn"), Accel::Qnn);
  EXPECT_EQ(parse_accel(" cpu"), Accel::Auto);
  EXPECT_EQ(parse_accel("Metal"), Accel::Auto);
}

TEST(SttErrorKind, EveryVariantAndItsDetails) {
  using E = SttError;
  using T = TranscribeCppError;
  const struct {
    SttError error;
    const char* answer;
  } cases[] = {
      {{E::ModelMissing{"m"}},
       R"j({"error":{"kind":"ModelMissing","message":"model missing: m","modelId":"m"},"ok":false})j"},
      {{E::AssetRequiredForLanguage{"ja"}},
       R"j({"error":{"code":"ja","kind":"AssetRequiredForLanguage","message":"language asset required: ja"},"ok":false})j"},
      {{E::NoSpeechDetected{}},
       R"j({"error":{"kind":"NoSpeechDetected","message":"no speech detected in the audio"},"ok":false})j"},
      {{E::UnsupportedDevice{4.0, std::nullopt}},
       R"j({"error":{"kind":"UnsupportedDevice","message":"unsupported device: 4 GB available, requires unknown GB","ramGB":4.0,"requiredRamGB":null},"ok":false})j"},
      {{E::PolicyForcedOffline{"phi"}},
       R"j({"error":{"kind":"PolicyForcedOffline","message":"policy forced offline: phi","reason":"phi"},"ok":false})j"},
      {{E::LowConfidence{91, true}},
       R"j({"error":{"hallucinationScore":91,"kind":"LowConfidence","message":"low confidence (hallucination_score 91, suggest_discard true)","suggestDiscard":true},"ok":false})j"},
      {{E::AudioTooLong{30}},
       R"j({"error":{"kind":"AudioTooLong","limitSeconds":30,"message":"audio too long: limit 30s"},"ok":false})j"},
      {{E::AudioTooLarge{1024}},
       R"j({"error":{"kind":"AudioTooLarge","limitBytes":1024,"message":"audio too large: limit 1024 bytes"},"ok":false})j"},
      {{E::Transient{true}},
       R"j({"error":{"kind":"Transient","message":"transient failure (retryable true)","retryable":true},"ok":false})j"},
      {E::other("disk gone"),
       R"j({"error":{"kind":"EngineFailure","message":"engine failure: disk gone"},"ok":false})j"},
      {E::engine(T{T::BackendsFailed{"x"}}),
       R"j({"error":{"backend":null,"kind":"BackendFailure","message":"transcribe.cpp backends failed to initialize: x"},"ok":false})j"},
      {E::engine(T{T::BackendFailure{"cpu", "y"}}),
       R"j({"error":{"backend":"cpu","kind":"BackendFailure","message":"transcribe.cpp backend failure on cpu: y"},"ok":false})j"},
      {E::engine(T{T::Aborted{"so far"}}),
       R"j({"error":{"kind":"Aborted","message":"transcribe.cpp run aborted","partialText":"so far","truncated":true},"ok":false})j"},
      {E::engine(T{T::Repetition{"a a"}}),
       R"j({"error":{"kind":"OutputRepetition","message":"transcribe.cpp stopped a decode that began repeating itself","partialText":"a a","truncated":true},"ok":false})j"},
      {E::engine(T{T::UnsupportedLanguage{std::nullopt, "d"}}),
       R"j({"error":{"code":null,"kind":"UnsupportedLanguage","message":"transcribe.cpp model cannot do this request (language none): d"},"ok":false})j"},
  };
  for (const auto& c : cases) EXPECT_EQ(take(stt_error_kind(c.error)), c.answer);
}

TEST(BuildEngine, EveryIdButTheSpeechEngineIsRefused) {
  const struct {
    const char* id;
    const char* kind;
    const char* message;
  } cases[] = {
      {"", "InvalidArgument", "unknown engine id: "},
      {"Transcribe.cpp", "InvalidArgument", "unknown engine id: Transcribe.cpp"},
      {"sherpa-onnx", "FeatureDisabled",
       "engine sherpa-onnx needs the build feature `sherpa`, which is disabled in this build"},
      {"whisper.cpp", "FeatureDisabled",
       "engine whisper.cpp needs the build feature `whisper-cpp`, which is disabled in this build"},
      {"moonshine", "EngineFailure",
       "engine init failed: engine moonshine is not implemented by zuvo-stt-core (see the "
       "platform engine package)"},
  };
  for (const auto& c : cases) {
    auto built = build_engine(c.id);
    ASSERT_FALSE(built) << c.id;
    EXPECT_EQ(take(engine_build_error_envelope(built.error())),
              write_json(Json{{"error", {{"kind", c.kind}, {"message", c.message}}}, {"ok", false}}));
  }
  const auto llama = build_engine("llama.cpp");
  ASSERT_FALSE(llama);
  EXPECT_EQ(llama.error().kind(), "EngineFailure");
  EXPECT_EQ(llama.error().detail.size(), 121u);

  EngineOptions options;
  options.engine_id = "transcribe.cpp";
  auto handle = create_engine_handle(options);
  ASSERT_TRUE(handle);
  EXPECT_NE((*handle)->transcribecpp, nullptr);
  EXPECT_EQ((*handle)->engine, (*handle)->transcribecpp);
}

TEST(WithEngineLock, AFaultPoisonsTheHandle) {
  EngineHandle handle;
  EXPECT_EQ(with_engine_lock(handle, [] { return 1; }), 1);
  EXPECT_THROW(with_engine_lock(handle, []() -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_TRUE(handle.poisoned);
  bool ran = false;
  EXPECT_THROW(with_engine_lock(handle, [&] { ran = true; }), std::logic_error);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(handle.lock.try_lock());  // released on the way out
  handle.lock.unlock();
}

TEST(ReadTranscribeRequest, LanguageHints) {
  const auto hint = [](const char* request) {
    return read_transcribe_request(Json::parse(request), {}).language.value;
  };
  for (const char* auto_case : {"{}", R"({"language":null})", R"({"language":" auto "})",
                                R"({"language":5})", R"({"language":[1]})",
                                R"({"language":[]})"}) {
    EXPECT_TRUE(std::holds_alternative<LanguageHint::Auto>(hint(auto_case))) << auto_case;
  }
  EXPECT_EQ(std::get<LanguageHint::Exact>(hint(R"({"language":"en"})")).code, "en");
  EXPECT_EQ(std::get<LanguageHint::Exact>(hint(R"({"language":{"mode":"exact"}})")).code, "");
  EXPECT_EQ(std::get<LanguageHint::Exact>(hint(R"({"language":{"mode":"exact","codes":["fr","de"]}})")).code,
            "fr");
  EXPECT_EQ(std::get<LanguageHint::OneOf>(hint(R"({"language":["en","de"]})")).codes,
            (std::vector<std::string>{"en", "de"}));
}

TEST(ReadTranscribeRequest, MembersOfTheWrongTypeAreAbsent) {
  const std::int16_t samples[3] = {1, 2, 3};
  const auto request = read_transcribe_request(
      Json::parse(R"({"vocabulary":["Zuvo",3],"languageCandidates":"en","audioRoute":"Online",
                      "translateToEnglish":"true","wantWordTimestamps":true,"provider":"zuvo-cloud",
                      "normalizeNumbers":false,"providerConfigured":1})"),
      samples);
  EXPECT_EQ(request.vocabulary, (std::vector<std::string>{"Zuvo"}));
  EXPECT_TRUE(request.language_candidates.empty());
  EXPECT_EQ(request.audio_route, AudioRoute::Offline);
  EXPECT_FALSE(request.translate_to_english);
  EXPECT_TRUE(request.want_word_timestamps);
  EXPECT_EQ(request.provider, "zuvo-cloud");
  EXPECT_EQ(request.normalize_numbers, false);
  EXPECT_FALSE(request.provider_configured.has_value());
  EXPECT_EQ(request.samples.data(), samples);  // borrowed, not copied
  EXPECT_EQ(request.sample_rate, 16000u);
  EXPECT_EQ(read_transcribe_request(Json::parse(R"({"audioRoute":"auto"})"), {}).audio_route,
            AudioRoute::Auto);
  EXPECT_EQ(read_transcribe_request(Json::parse(R"({"audioRoute":"online"})"), {}).audio_route,
            AudioRoute::Online);
}

TEST(TranscriptionAnswer, AbsentValuesAreNull) {
  TranscribeOutput output;
  output.text = "hi";
  output.avg_logprob = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(write_json(transcription_answer(output)),
            R"({"avgLogprob":null,"confidence":null,"detectedLanguage":null,"hallucinationScore":0,)"
            R"("noSpeechProb":null,"outputLanguage":null,"processingApplied":{"casing":false,)"
            R"("numbers":false,"punctuation":false,"server":false},"scriptConversionOutcome":null,)"
            R"("segments":[],"text":"hi"})");
  output.script_conversion_outcome = ScriptConversionOutcome{"toSimplified", "notApplied", "notChinese"};
  output.segments.push_back({"hi", 0.5, std::nullopt, "S1"});
  output.confidence = 1.0;
  const auto answer = transcription_answer(output);
  EXPECT_EQ(write_json(answer["segments"]),
            R"([{"endSec":null,"speakerId":"S1","startSec":0.5,"text":"hi"}])");
  EXPECT_EQ(write_json(answer["scriptConversionOutcome"]),
            R"({"reason":"notChinese","requested":"toSimplified","status":"notApplied"})");
  EXPECT_EQ(write_json(answer["confidence"]), "1.0");
}

TEST(LoadAnswer, ReportOrTrue) {
  EXPECT_EQ(write_json(load_answer(std::nullopt)), "true");
  EXPECT_EQ(write_json(load_answer(LoadReport{std::nullopt, "pocketsphinx", "cpu", 1, false})),
            R"({"backend":"pocketsphinx","device":"cpu","loaded":true,"onGpu":false,"threads":1,"warmupMs":null})");
}

}  // namespace
}  // namespace zuvo::stt_ffi
