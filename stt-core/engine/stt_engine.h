#pragma once
// The speech engine interface that the library's engine exports reach an engine through, with
// the transcription request and output records. An engine is shared (std::shared_ptr) and
// must be thread-safe: `is_ready` may be asked while another thread loads or transcribes.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "stt-core/engine/async_op.h"
#include "stt-core/engine/post_process_result.h"
#include "stt-core/engine/stt_error.h"

namespace zuvo::stt_core::engine {

// The request's language: detect, one code, or one of several.
struct LanguageHint {
  struct Auto {};
  struct Exact { std::string code; };
  struct OneOf { std::vector<std::string> codes; };
  std::variant<Auto, Exact, OneOf> value;
};

enum class AudioRoute : std::uint8_t { Offline, Online, Auto };

struct TranscribeRequest {
  LanguageHint language;
  std::vector<std::string> language_candidates;
  std::vector<std::string> vocabulary;
  std::optional<std::string> provider;
  std::span<const std::int16_t> samples;  // borrowed for the call
  std::uint32_t sample_rate = 16000;
  bool translate_to_english = false;
  bool want_word_timestamps = false;
  bool code_switching = false;
  std::optional<bool> normalize_numbers;
  AudioRoute audio_route = AudioRoute::Offline;
  std::optional<bool> provider_configured;
};

struct TranscriptSegment {
  std::string text;
  std::optional<double> start_sec;
  std::optional<double> end_sec;
  std::optional<std::string> speaker_id;
};

// Which processing the returned text already carries, so a receiver normalises once.
struct ProcessingApplied {
  bool numbers = false;
  bool punctuation = false;
  bool casing = false;
  bool server = false;
};

struct TranscribeOutput {
  std::string text;
  std::optional<std::string> detected_language;
  std::optional<std::string> output_language;
  std::optional<ScriptConversionOutcome> script_conversion_outcome;
  std::optional<double> confidence;
  std::optional<double> no_speech_prob;
  std::optional<double> avg_logprob;
  std::vector<TranscriptSegment> segments;
  std::uint8_t hallucination_score = 0;
  ProcessingApplied processing_applied;
};

using LoadOutcome = std::expected<void, SttError>;
using TranscribeOutcome = std::expected<TranscribeOutput, SttError>;

class SttEngine {
 public:
  virtual ~SttEngine() = default;
  virtual std::string engine_id() const = 0;
  // True while a model is loaded; answers at once.
  virtual bool is_ready() const = 0;
  // Loads the model `model_id` from the models folder; the loaded one again succeeds at once.
  virtual EngineFuture<LoadOutcome> load(std::string model_id) = 0;
  // Drops the loaded model, if any.
  virtual EngineFuture<std::monostate> unload() = 0;
  // The request's samples must stay valid until the operation finishes.
  virtual EngineFuture<TranscribeOutcome> transcribe(TranscribeRequest request) = 0;
};

}  // namespace zuvo::stt_core::engine
