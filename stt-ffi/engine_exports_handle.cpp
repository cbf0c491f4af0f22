#include "stt-ffi/engine_exports_handle.h"

#include <algorithm>
#include <string>

#include "stt-core/engine/registry_engines.h"

namespace zuvo::stt_ffi {

using stt_core::engine::SttEngine;

std::expected<std::shared_ptr<SttEngine>, EngineBuildError> build_engine(
    std::string_view engine_id) {
  using V = EngineBuildError::Variant;
  const std::string id(engine_id);
  if (id == "llama.cpp") {
    return std::unexpected(EngineBuildError{
        V::EngineInitFailed, id, {},
        "the llama.cpp lane needs build feature llama-cpp (disabled in this build); it runs "
        "host llama-mtmd-cli beside the library"});
  }
  if (id == "sherpa-onnx") {
    return std::unexpected(EngineBuildError{V::EngineFeatureDisabled, id, "sherpa", {}});
  }
  if (id == "whisper.cpp") {
    return std::unexpected(EngineBuildError{V::EngineFeatureDisabled, id, "whisper-cpp", {}});
  }
  const auto& known = stt_core::engine::kRegistryEngineIds;
  if (std::find(known.begin(), known.end(), engine_id) != known.end()) {
    return std::unexpected(EngineBuildError{
        V::EngineInitFailed, id, {},
        "engine " + id + " is not implemented by zuvo-stt-core (see the platform engine package)"});
  }
  return std::unexpected(EngineBuildError{V::UnknownEngineId, id, {}, {}});
}

std::expected<std::unique_ptr<EngineHandle>, EngineBuildError> create_engine_handle(
    stt_core::engine::EngineOptions options) {
  auto handle = std::make_unique<EngineHandle>();
  if (options.engine_id == stt_core::engine::kTranscribeCppEngineId) {
    handle->transcribecpp = stt_core::engine::new_transcribecpp_engine(options);
    handle->engine = handle->transcribecpp;
  } else {
    auto engine = build_engine(options.engine_id);
    if (!engine) return std::unexpected(std::move(engine.error()));
    handle->engine = std::move(*engine);
  }
  handle->options = std::move(options);
  return handle;
}

}  // namespace zuvo::stt_ffi
