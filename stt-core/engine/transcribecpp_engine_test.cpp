#include "stt-core/engine/transcribecpp_engine.h"

#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "stt-core/engine/model_layout.h"
#include "stt-core/engine/pocketsphinx_recognizer.h"
#include "stt-core/engine/scripted_recognizer.h"
#include "stt-core/engine/test_models.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::stt_core::engine {
namespace {

namespace fs = std::filesystem;

const auto kTone = zuvo::testing::sine_samples(300, 1000, 16000, 0.2);

TranscribeRequest request_for(std::span<const std::int16_t> samples) {
  TranscribeRequest request;
  request.samples = samples;
  return request;
}

class TranscribeCppEngineTest : public ::testing::Test {
 protected:
  TranscribeCppEngineTest() {
    options_.engine_id = "transcribe.cpp";
    options_.model_dir = dir_.path() / "Models";
  }

  std::shared_ptr<TranscribeCppEngine> engine() { return new_transcribecpp_engine(options_); }
  void install(std::string_view id, std::string_view script) {
    ASSERT_TRUE(testing::install_scripted_model(options_.model_dir, id, script));
  }

  zuvo::testing::TempDir dir_;
  EngineOptions options_;
};

TEST_F(TranscribeCppEngineTest, LoadsAScriptedModelAndTranscribes) {
  install("scripted", R"({"text":"  hello there ","language":"en","confidence":0.75})");
  auto e = engine();
  EXPECT_FALSE(e->is_ready());
  EXPECT_FALSE(transcribecpp_load_report(*e).has_value());
  ASSERT_TRUE(drive_to_completion(e->load("scripted")));
  EXPECT_TRUE(e->is_ready());
  const auto report = transcribecpp_load_report(*e);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->backend, "scripted");
  EXPECT_TRUE(report->warmup_ms.has_value());

  const auto out = drive_to_completion(e->transcribe(request_for(kTone)));
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->text, "hello there");
  EXPECT_EQ(out->detected_language, "en");
  EXPECT_EQ(out->confidence, 0.75);
  ASSERT_EQ(out->segments.size(), 1u);
  EXPECT_EQ(out->segments[0].end_sec, 1.0);
  EXPECT_EQ(out->hallucination_score, 0);
  EXPECT_FALSE(out->script_conversion_outcome.has_value());
}

TEST_F(TranscribeCppEngineTest, ModelsThatCannotLoadAreMissing) {
  install("ok", R"({"text":"x"})");
  fs::create_directories(options_.model_dir / "unmarked");
  fs::create_directories(options_.model_dir / "empty");
  ASSERT_TRUE(testing::write_marker(options_.model_dir, "empty"));
  // A marked folder outside the models folder must not be reachable through the id.
  ASSERT_TRUE(testing::install_scripted_model(dir_.path(), "outside", R"({"text":"x"})"));
  auto e = engine();
  for (const char* id : {"absent", "unmarked", "empty", "../outside", "", ".", "ok/", "/tmp"}) {
    const auto loaded = drive_to_completion(e->load(id));
    ASSERT_FALSE(loaded) << id;
    const auto* missing = std::get_if<SttError::ModelMissing>(&loaded.error().value);
    ASSERT_NE(missing, nullptr) << id;
    EXPECT_EQ(missing->model_id, id);
  }
  EXPECT_FALSE(e->is_ready());
}

TEST_F(TranscribeCppEngineTest, AFailedLoadKeepsTheLoadedModel) {
  install("good", R"({"text":"good"})");
  install("bad", R"({"loadError":{"kind":"UnsupportedDevice","ramGB":2}})");
  install("garbled", R"({"loadError":{"kind":"NoSuchKind"}})");
  auto e = engine();
  ASSERT_TRUE(drive_to_completion(e->load("good")));
  const auto bad = drive_to_completion(e->load("bad"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "unsupported device: 2 GB available, requires unknown GB");
  const auto garbled = drive_to_completion(e->load("garbled"));
  ASSERT_FALSE(garbled);
  EXPECT_EQ(garbled.error().text(),
            "engine failure: bad script: loadError: unknown error kind \"NoSuchKind\"");
  EXPECT_TRUE(e->is_ready());
  EXPECT_EQ(drive_to_completion(e->transcribe(request_for(kTone)))->text, "good");
}

TEST_F(TranscribeCppEngineTest, LoadingTheLoadedModelAgainDoesNotReopenIt) {
  install("m", R"({"text":"first"})");
  auto e = engine();
  ASSERT_TRUE(drive_to_completion(e->load("m")));
  install("m", R"({"text":"second"})");
  ASSERT_TRUE(drive_to_completion(e->load("m")));
  EXPECT_EQ(drive_to_completion(e->transcribe(request_for(kTone)))->text, "first");
  drive_to_completion(e->unload());
  ASSERT_TRUE(drive_to_completion(e->load("m")));
  EXPECT_EQ(drive_to_completion(e->transcribe(request_for(kTone)))->text, "second");
}

TEST_F(TranscribeCppEngineTest, TranscribeFailures) {
  install("fails", R"({"transcribeError":{"kind":"OutputTruncated","partialText":"so far"}})");
  install("speaks", R"({"text":"x"})");
  auto e = engine();
  const auto no_model = drive_to_completion(e->transcribe(request_for(kTone)));
  ASSERT_FALSE(no_model);
  EXPECT_EQ(no_model.error().text(), "engine failure: no model loaded");

  ASSERT_TRUE(drive_to_completion(e->load("speaks")));
  const auto silence = zuvo::testing::silence_samples(1000, 16000);
  for (const auto& samples : {silence, std::vector<std::int16_t>{}}) {
    const auto quiet = drive_to_completion(e->transcribe(request_for(samples)));
    ASSERT_FALSE(quiet);
    EXPECT_TRUE(std::holds_alternative<SttError::NoSpeechDetected>(quiet.error().value));
  }

  ASSERT_TRUE(drive_to_completion(e->load("fails")));
  const auto truncated = drive_to_completion(e->transcribe(request_for(kTone)));
  ASSERT_FALSE(truncated);
  ASSERT_NE(truncated.error().transcribecpp(), nullptr);
  EXPECT_EQ(std::get<TranscribeCppError::DecodeBudget>(truncated.error().transcribecpp()->value)
                .partial_text,
            "so far");
  EXPECT_TRUE(e->is_ready());  // a failed run keeps the model
}

// A recogniser that holds its run until the test lets it go.
class HeldRecognizer final : public Recognizer {
 public:
  HeldRecognizer(std::promise<void>* started, std::shared_future<void> release)
      : started_(started), release_(std::move(release)) {}
  RecognizerReport report() const override { return {"held", "cpu", 1, false}; }
  std::expected<Recognition, SttError> recognise(std::span<const std::int16_t>,
                                                 const TranscribeRequest&) override {
    started_->set_value();
    release_.wait();
    return Recognition{"held", {}, {}, {}, {}, {}, {}};
  }

 private:
  std::promise<void>* started_;
  std::shared_future<void> release_;
};

TEST_F(TranscribeCppEngineTest, ReadinessIsAnsweredWhileARunIsUnderWay) {
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto e = new_transcribecpp_engine(options_, [&](const fs::path&, std::string_view) {
    return std::expected<std::unique_ptr<Recognizer>, SttError>(
        std::make_unique<HeldRecognizer>(&started, released));
  });
  ASSERT_TRUE(drive_to_completion(e->load("any")));
  auto run = std::async(std::launch::async,
                        [&] { return drive_to_completion(e->transcribe(request_for(kTone))); });
  started.get_future().wait();
  EXPECT_TRUE(e->is_ready());
  EXPECT_TRUE(transcribecpp_load_report(*e).has_value());
  release.set_value();
  EXPECT_EQ(run.get()->text, "held");
}

TEST(ModelLayout, FindsPocketSphinxFilesByLanguageTag) {
  zuvo::testing::TempDir dir;
  const auto folder = dir.path();
  fs::create_directories(folder / "de-de");  // no mdef: not an acoustic model
  fs::create_directories(folder / "en-us");
  EXPECT_FALSE(find_pocketsphinx_files(folder).has_value());
  { std::ofstream(folder / "en-us" / "mdef") << "x"; }
  { std::ofstream(folder / "en-us.lm.bin") << "x"; }
  EXPECT_FALSE(find_pocketsphinx_files(folder).has_value());  // no dictionary yet
  { std::ofstream(folder / "en-us.dict") << "x"; }
  const auto files = find_pocketsphinx_files(folder);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->language_tag, "en-us");
  EXPECT_EQ(files->dictionary, folder / "en-us.dict");
}

TEST(ModelLayout, PlainModelIds) {
  for (const char* id : {"tiny-en", "parakeet_v2", "m.1"}) EXPECT_TRUE(is_plain_model_id(id)) << id;
  for (const char* id : {"", ".", "..", ".hidden", "a/b", "a\\b", "c:x", "a\nb"}) {
    EXPECT_FALSE(is_plain_model_id(id)) << id;
  }
}

}  // namespace
}  // namespace zuvo::stt_core::engine
