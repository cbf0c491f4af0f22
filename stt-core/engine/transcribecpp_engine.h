#pragma once
// The speech engine of this build, answering to the engine id "transcribe.cpp". It starts
// with no model; `load` opens MODELS/ID through a recogniser opener (the model folder by
// default) and `transcribe` runs the voice check, pre-processing, the recogniser, text
// clean-up and the hallucination score. Operations do their work when first polled, on the
// polling thread. Thread-safe: `is_ready` and the load report take the state lock only for a
// moment; loads and runs are serialised among themselves.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "stt-core/engine/engine_options.h"
#include "stt-core/engine/recognizer.h"
#include "stt-core/engine/stt_engine.h"

namespace zuvo::stt_core::engine {

inline constexpr std::string_view kTranscribeCppEngineId = "transcribe.cpp";

struct LoadReport {
  std::optional<std::uint64_t> warmup_ms;
  std::string backend;
  std::string device;
  std::int32_t threads = 0;
  bool on_gpu = false;
};

using RecognizerOpener = std::function<std::expected<std::unique_ptr<Recognizer>, SttError>(
    const std::filesystem::path& models_folder, std::string_view model_id)>;

class TranscribeCppEngine final : public SttEngine {
 public:
  TranscribeCppEngine(EngineOptions options, RecognizerOpener opener);

  std::string engine_id() const override { return std::string(kTranscribeCppEngineId); }
  bool is_ready() const override;
  EngineFuture<LoadOutcome> load(std::string model_id) override;
  EngineFuture<std::monostate> unload() override;
  EngineFuture<TranscribeOutcome> transcribe(TranscribeRequest request) override;

  std::optional<LoadReport> load_report() const;
  const EngineOptions& options() const { return options_; }

 private:
  struct Loaded {
    std::string model_id;
    std::shared_ptr<Recognizer> recognizer;
    LoadReport report;
  };

  LoadOutcome run_load(const std::string& model_id);
  TranscribeOutcome run_transcribe(const TranscribeRequest& request);

  const EngineOptions options_;
  const RecognizerOpener opener_;
  std::mutex work_mu_;  // one load or run at a time
  mutable std::mutex state_mu_;
  std::optional<Loaded> loaded_;  // guarded by state_mu_
};

// An engine over the model folders of `options.model_dir`; nothing loads until `load`.
std::shared_ptr<TranscribeCppEngine> new_transcribecpp_engine(EngineOptions options);
std::shared_ptr<TranscribeCppEngine> new_transcribecpp_engine(EngineOptions options,
                                                              RecognizerOpener opener);

// The loaded model's report; none without a model.
std::optional<LoadReport> transcribecpp_load_report(const TranscribeCppEngine& engine);

}  // namespace zuvo::stt_core::engine
