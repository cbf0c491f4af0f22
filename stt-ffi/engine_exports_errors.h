#pragma once
// Error answers of the engine exports: an engine's `SttError` turned into its envelope kind
// and detail members, and the engine-creation errors. Each returns a finished answer text.

#include <string>
#include <string_view>

#include "stt-core/engine/stt_error.h"

namespace zuvo::stt_ffi {

char* stt_error_kind(const stt_core::engine::SttError& error);

struct EngineBuildError {
  enum class Variant { UnknownEngineId, EngineFeatureDisabled, EngineInitFailed };
  Variant variant;
  std::string engine_id;  // UnknownEngineId, EngineFeatureDisabled
  std::string feature;    // EngineFeatureDisabled
  std::string detail;     // EngineInitFailed

  std::string_view kind() const;  // "InvalidArgument", "FeatureDisabled", "EngineFailure"
  std::string text() const;
};

char* engine_build_error_envelope(const EngineBuildError& error);

}  // namespace zuvo::stt_ffi
