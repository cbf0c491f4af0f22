#include "stt-core/engine/transcribecpp_engine.h"

#include <chrono>

#include "stt-core/engine/audio_processing.h"
#include "stt-core/engine/hallucination_score.h"
#include "stt-core/engine/model_layout.h"

namespace zuvo::stt_core::engine {
namespace {

constexpr std::uint32_t kEngineRate = 16000;

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

TranscribeCppEngine::TranscribeCppEngine(EngineOptions options, RecognizerOpener opener)
    : options_(std::move(options)), opener_(std::move(opener)) {}

bool TranscribeCppEngine::is_ready() const {
  std::lock_guard lock(state_mu_);
  return loaded_.has_value();
}

std::optional<LoadReport> TranscribeCppEngine::load_report() const {
  std::lock_guard lock(state_mu_);
  if (!loaded_) return std::nullopt;
  return loaded_->report;
}

EngineFuture<LoadOutcome> TranscribeCppEngine::load(std::string model_id) {
  return deferred<LoadOutcome>([this, id = std::move(model_id)] { return run_load(id); });
}

EngineFuture<std::monostate> TranscribeCppEngine::unload() {
  return deferred<std::monostate>([this] {
    std::lock_guard work(work_mu_);
    std::optional<Loaded> dropped;
    {
      std::lock_guard lock(state_mu_);
      dropped.swap(loaded_);
    }
    return std::monostate{};  // the model is freed here, outside the state lock
  });
}

EngineFuture<TranscribeOutcome> TranscribeCppEngine::transcribe(TranscribeRequest request) {
  return deferred<TranscribeOutcome>(
      [this, request = std::move(request)] { return run_transcribe(request); });
}

LoadOutcome TranscribeCppEngine::run_load(const std::string& model_id) {
  std::lock_guard work(work_mu_);
  {
    std::lock_guard lock(state_mu_);
    if (loaded_ && loaded_->model_id == model_id) return {};
  }
  const auto started = std::chrono::steady_clock::now();
  auto recognizer = opener_(options_.model_dir, model_id);
  // A failed load keeps the model that was loaded before.
  if (!recognizer) return std::unexpected(std::move(recognizer.error()));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  const auto facts = (*recognizer)->report();
  Loaded next{model_id, std::shared_ptr<Recognizer>(std::move(*recognizer)),
              LoadReport{static_cast<std::uint64_t>(took.count()), facts.backend, facts.device,
                         facts.threads, facts.on_gpu}};
  std::optional<Loaded> previous;
  {
    std::lock_guard lock(state_mu_);
    previous = std::exchange(loaded_, std::move(next));
  }
  return {};
}

TranscribeOutcome TranscribeCppEngine::run_transcribe(const TranscribeRequest& request) {
  std::lock_guard work(work_mu_);
  std::shared_ptr<Recognizer> recognizer;
  {
    std::lock_guard lock(state_mu_);
    if (loaded_) recognizer = loaded_->recognizer;
  }
  if (!recognizer) return std::unexpected(SttError::other("no model loaded"));
  const auto rate = request.sample_rate == 0 ? kEngineRate : request.sample_rate;
  // The voice check looks at the audio as it came: normalising first would lift quiet
  // noise into "speech".
  if (!speech_energy_test(request.samples, rate)) {
    return std::unexpected(SttError{SttError::NoSpeechDetected{}});
  }
  const auto prepared = preprocess_audio(request.samples, rate);
  auto recognition = recognizer->recognise(prepared, request);
  if (!recognition) return std::unexpected(std::move(recognition.error()));

  TranscribeOutput out;
  out.text = trimmed(recognition->text);
  out.detected_language = std::move(recognition->detected_language);
  out.output_language = std::move(recognition->output_language);
  out.confidence = recognition->confidence;
  out.no_speech_prob = recognition->no_speech_prob;
  out.avg_logprob = recognition->avg_logprob;
  out.segments = std::move(recognition->segments);
  out.hallucination_score = hallucination_score(out.text);
  return out;
}

std::shared_ptr<TranscribeCppEngine> new_transcribecpp_engine(EngineOptions options) {
  return new_transcribecpp_engine(std::move(options), open_installed_model);
}

std::shared_ptr<TranscribeCppEngine> new_transcribecpp_engine(EngineOptions options,
                                                              RecognizerOpener opener) {
  return std::make_shared<TranscribeCppEngine>(std::move(options), std::move(opener));
}

std::optional<LoadReport> transcribecpp_load_report(const TranscribeCppEngine& engine) {
  return engine.load_report();
}

}  // namespace zuvo::stt_core::engine
