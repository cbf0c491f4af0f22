#include "stt-ffi/engine_exports_errors.h"

#include <fmt/format.h>

#include "stt-ffi/envelope.h"

namespace zuvo::stt_ffi {
namespace {

using stt_core::engine::OtherEngineError;
using stt_core::engine::SttError;
using stt_core::engine::TranscribeCppError;

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

Json truncated(const std::string& partial) {
  return Json{{"partialText", partial}, {"truncated", true}};
}

struct KindAndDetails {
  std::string_view kind;
  Json details;
};

KindAndDetails engine_error_kind(const TranscribeCppError& error) {
  using T = TranscribeCppError;
  return std::visit(
      Overload{
          [](const T::BackendsFailed&) {
            return KindAndDetails{"BackendFailure", Json{{"backend", nullptr}}};
          },
          [](const T::BackendFailure& e) {
            return KindAndDetails{"BackendFailure", Json{{"backend", e.backend}}};
          },
          [](const T::DecodeBudget& e) {
            return KindAndDetails{"OutputTruncated", truncated(e.partial_text)};
          },
          [](const T::Repetition& e) {
            return KindAndDetails{"OutputRepetition", truncated(e.partial_text)};
          },
          [](const T::Aborted& e) { return KindAndDetails{"Aborted", truncated(e.partial_text)}; },
          [](const T::UnsupportedLanguage& e) {
            return KindAndDetails{"UnsupportedLanguage",
                                  Json{{"code", e.code ? Json(*e.code) : Json(nullptr)}}};
          },
      },
      error.value);
}

}  // namespace

char* stt_error_kind(const SttError& error) {
  using E = SttError;
  const auto simple = [](std::string_view kind) { return KindAndDetails{kind, Json()}; };
  const auto [kind, details] = std::visit(
      Overload{
          [](const E::ModelMissing& e) {
            return KindAndDetails{"ModelMissing", Json{{"modelId", e.model_id}}};
          },
          [](const E::AssetRequiredForLanguage& e) {
            return KindAndDetails{"AssetRequiredForLanguage", Json{{"code", e.code}}};
          },
          [&](const E::TranslationUnsupported&) { return simple("TranslationUnsupported"); },
          [&](const E::NoSpeechDetected&) { return simple("NoSpeechDetected"); },
          [&](const E::NetworkUnreachable&) { return simple("NetworkUnreachable"); },
          [&](const E::NotEntitled&) { return simple("NotEntitled"); },
          [](const E::UnsupportedDevice& e) {
            return KindAndDetails{
                "UnsupportedDevice",
                Json{{"ramGB", e.ram_gb},
                     {"requiredRamGB",
                      e.required_ram_gb ? Json(*e.required_ram_gb) : Json(nullptr)}}};
          },
          [](const E::PolicyForcedOffline& e) {
            return KindAndDetails{"PolicyForcedOffline", Json{{"reason", e.reason}}};
          },
          [](const E::LowConfidence& e) {
            return KindAndDetails{"LowConfidence",
                                  Json{{"hallucinationScore", e.hallucination_score},
                                       {"suggestDiscard", e.suggest_discard}}};
          },
          [](const E::AudioTooLong& e) {
            return KindAndDetails{"AudioTooLong", Json{{"limitSeconds", e.limit_seconds}}};
          },
          [](const E::AudioTooLarge& e) {
            return KindAndDetails{"AudioTooLarge", Json{{"limitBytes", e.limit_bytes}}};
          },
          [&](const E::AuthUnavailable&) { return simple("AuthUnavailable"); },
          [](const E::Transient& e) {
            return KindAndDetails{"Transient", Json{{"retryable", e.retryable}}};
          },
          [&](const E::Engine& e) {
            return std::visit(Overload{[](const TranscribeCppError& t) { return engine_error_kind(t); },
                                       [&](const OtherEngineError&) { return simple("EngineFailure"); }},
                              e.boxed);
          },
      },
      error.value);
  // The speech engine's own errors read as its own text, without the "engine failure" prefix.
  const auto* own = error.transcribecpp();
  return stt_error_envelope(kind, own != nullptr ? own->text() : error.text(), details);
}

std::string_view EngineBuildError::kind() const {
  switch (variant) {
    case Variant::UnknownEngineId: return "InvalidArgument";
    case Variant::EngineFeatureDisabled: return "FeatureDisabled";
    case Variant::EngineInitFailed: return "EngineFailure";
  }
  return "EngineFailure";
}

std::string EngineBuildError::text() const {
  switch (variant) {
    case Variant::UnknownEngineId: return "unknown engine id: " + engine_id;
    case Variant::EngineFeatureDisabled:
      return fmt::format("engine {} needs the build feature `{}`, which is disabled in this build",
                         engine_id, feature);
    case Variant::EngineInitFailed: return "engine init failed: " + detail;
  }
  return {};
}

char* engine_build_error_envelope(const EngineBuildError& error) {
  return stt_error_envelope(error.kind(), error.text());
}

}  // namespace zuvo::stt_ffi
