#include "stt-core/engine/stt_error.h"

#include <gtest/gtest.h>

namespace zuvo::stt_core::engine {
namespace {

using E = SttError;
using T = TranscribeCppError;

TEST(SttError, EveryVariantReadsAsItsText) {
  const struct {
    SttError error;
    const char* text;
  } cases[] = {
      {{E::ModelMissing{"tiny-en"}}, "model missing: tiny-en"},
      {{E::AssetRequiredForLanguage{"ja"}}, "language asset required: ja"},
      {{E::TranslationUnsupported{}}, "translation unsupported by this engine"},
      {{E::NoSpeechDetected{}}, "no speech detected in the audio"},
      {{E::NetworkUnreachable{}}, "network unreachable"},
      {{E::NotEntitled{}}, "not entitled to the cloud-STT service"},
      {{E::UnsupportedDevice{4.0, 8.5}}, "unsupported device: 4 GB available, requires 8.5 GB"},
      {{E::UnsupportedDevice{3.5, std::nullopt}},
       "unsupported device: 3.5 GB available, requires unknown GB"},
      {{E::PolicyForcedOffline{"phi"}}, "policy forced offline: phi"},
      {{E::LowConfidence{200, true}}, "low confidence (hallucination_score 200, suggest_discard true)"},
      {{E::AudioTooLong{600}}, "audio too long: limit 600s"},
      {{E::AudioTooLarge{18446744073709551615u}},
       "audio too large: limit 18446744073709551615 bytes"},
      {{E::AuthUnavailable{}}, "auth unavailable"},
      {{E::Transient{false}}, "transient failure (retryable false)"},
      {E::other("disk gone"), "engine failure: disk gone"},
      {E::engine(T{T::BackendsFailed{"no cpu"}}),
       "engine failure: transcribe.cpp backends failed to initialize: no cpu"},
      {E::engine(T{T::BackendFailure{"cuda", "oom"}}),
       "engine failure: transcribe.cpp backend failure on cuda: oom"},
      {E::engine(T{T::DecodeBudget{"partial"}}),
       "engine failure: transcribe.cpp stopped at its decode budget before the end of the audio; "
       "transcribe shorter takes"},
      {E::engine(T{T::Repetition{"a a"}}),
       "engine failure: transcribe.cpp stopped a decode that began repeating itself"},
      {E::engine(T{T::Aborted{""}}), "engine failure: transcribe.cpp run aborted"},
      {E::engine(T{T::UnsupportedLanguage{"de", "english only"}}),
       "engine failure: transcribe.cpp model cannot do this request (language de): english only"},
      {E::engine(T{T::UnsupportedLanguage{std::nullopt, "x"}}),
       "engine failure: transcribe.cpp model cannot do this request (language none): x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(SttError, OnlyTheSpeechEngineErrorIsRecognisedInsideTheBox) {
  EXPECT_NE(E::engine(T{T::Aborted{"x"}}).transcribecpp(), nullptr);
  EXPECT_EQ(E::other("x").transcribecpp(), nullptr);
  EXPECT_EQ(SttError{E::NoSpeechDetected{}}.transcribecpp(), nullptr);
}

}  // namespace
}  // namespace zuvo::stt_core::engine
