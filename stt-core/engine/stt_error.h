#pragma once
// The error values of the speech engines: `SttError`, which every engine reports, and
// `TranscribeCppError`, the speech engine's own, carried inside `SttError::Engine`. Each has
// its display text. Plain values; thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zuvo::stt_core::engine {

struct TranscribeCppError {
  struct BackendsFailed { std::string detail; };
  struct BackendFailure { std::string backend; std::string detail; };
  struct DecodeBudget { std::string partial_text; };
  struct Repetition { std::string partial_text; };
  struct Aborted { std::string partial_text; };
  struct UnsupportedLanguage { std::optional<std::string> code; std::string detail; };

  std::variant<BackendsFailed, BackendFailure, DecodeBudget, Repetition, Aborted,
               UnsupportedLanguage>
      value;

  std::string text() const;
};

// An engine failure that is not the speech engine's own (a missing model file, say).
struct OtherEngineError {
  std::string text;
};

struct SttError {
  struct ModelMissing { std::string model_id; };
  struct AssetRequiredForLanguage { std::string code; };
  struct TranslationUnsupported {};
  struct NoSpeechDetected {};
  struct NetworkUnreachable {};
  struct NotEntitled {};
  struct UnsupportedDevice { double ram_gb = 0; std::optional<double> required_ram_gb; };
  struct PolicyForcedOffline { std::string reason; };
  struct LowConfidence { std::uint8_t hallucination_score = 0; bool suggest_discard = false; };
  struct AudioTooLong { std::uint32_t limit_seconds = 0; };
  struct AudioTooLarge { std::uint64_t limit_bytes = 0; };
  struct AuthUnavailable {};
  struct Transient { bool retryable = false; };
  struct Engine { std::variant<TranscribeCppError, OtherEngineError> boxed; };

  std::variant<ModelMissing, AssetRequiredForLanguage, TranslationUnsupported, NoSpeechDetected,
               NetworkUnreachable, NotEntitled, UnsupportedDevice, PolicyForcedOffline,
               LowConfidence, AudioTooLong, AudioTooLarge, AuthUnavailable, Transient, Engine>
      value;

  std::string text() const;

  // The boxed speech-engine error, when this is an Engine error carrying one.
  const TranscribeCppError* transcribecpp() const;

  static SttError engine(TranscribeCppError error) { return {Engine{std::move(error)}}; }
  static SttError other(std::string text) { return {Engine{OtherEngineError{std::move(text)}}}; }
};

}  // namespace zuvo::stt_core::engine
