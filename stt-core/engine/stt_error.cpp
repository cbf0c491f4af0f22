#include "stt-core/engine/stt_error.h"

#include <fmt/format.h>

namespace zuvo::stt_core::engine {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

std::string bool_text(bool flag) { return flag ? "true" : "false"; }

}  // namespace

std::string TranscribeCppError::text() const {
  return std::visit(
      Overload{
          [](const BackendsFailed& e) {
            return fmt::format("transcribe.cpp backends failed to initialize: {}", e.detail);
          },
          [](const BackendFailure& e) {
            return fmt::format("transcribe.cpp backend failure on {}: {}", e.backend, e.detail);
          },
          [](const DecodeBudget&) {
            return std::string(
                "transcribe.cpp stopped at its decode budget before the end of the audio; "
                "transcribe shorter takes");
          },
          [](const Repetition&) {
            return std::string("transcribe.cpp stopped a decode that began repeating itself");
          },
          [](const Aborted&) { return std::string("transcribe.cpp run aborted"); },
          [](const UnsupportedLanguage& e) {
            return fmt::format("transcribe.cpp model cannot do this request (language {}): {}",
                               e.code.value_or("none"), e.detail);
          },
      },
      value);
}

std::string SttError::text() const {
  return std::visit(
      Overload{
          [](const ModelMissing& e) { return fmt::format("model missing: {}", e.model_id); },
          [](const AssetRequiredForLanguage& e) {
            return fmt::format("language asset required: {}", e.code);
          },
          [](const TranslationUnsupported&) {
            return std::string("translation unsupported by this engine");
          },
          [](const NoSpeechDetected&) { return std::string("no speech detected in the audio"); },
          [](const NetworkUnreachable&) { return std::string("network unreachable"); },
          [](const NotEntitled&) { return std::string("not entitled to the cloud-STT service"); },
          [](const UnsupportedDevice& e) {
            // fmt writes a whole double without a fraction ("8", not "8.0").
            return fmt::format("unsupported device: {} GB available, requires {} GB", e.ram_gb,
                               e.required_ram_gb ? fmt::format("{}", *e.required_ram_gb)
                                                 : std::string("unknown"));
          },
          [](const PolicyForcedOffline& e) {
            return fmt::format("policy forced offline: {}", e.reason);
          },
          [](const LowConfidence& e) {
            return fmt::format("low confidence (hallucination_score {}, suggest_discard {})",
                               e.hallucination_score, bool_text(e.suggest_discard));
          },
          [](const AudioTooLong& e) {
            return fmt::format("audio too long: limit {}s", e.limit_seconds);
          },
          [](const AudioTooLarge& e) {
            return fmt::format("audio too large: limit {} bytes", e.limit_bytes);
          },
          [](const AuthUnavailable&) { return std::string("auth unavailable"); },
          [](const Transient& e) {
            return fmt::format("transient failure (retryable {})", bool_text(e.retryable));
          },
          [](const Engine& e) {
            const auto inner = std::visit(
                Overload{[](const TranscribeCppError& t) { return t.text(); },
                         [](const OtherEngineError& o) { return o.text; }},
                e.boxed);
            return fmt::format("engine failure: {}", inner);
          },
      },
      value);
}

const TranscribeCppError* SttError::transcribecpp() const {
  const auto* engine = std::get_if<Engine>(&value);
  return engine != nullptr ? std::get_if<TranscribeCppError>(&engine->boxed) : nullptr;
}

}  // namespace zuvo::stt_core::engine
