#pragma once
// What an engine handle holds, the choice of engine by its id, and the handle's lock: one
// load, unload or transcription at a time; a fault escaping one poisons the handle, and every
// later locked call faults at once (which the export guard answers).

#include <expected>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "stt-core/engine/engine_options.h"
#include "stt-core/engine/stt_engine.h"
#include "stt-core/engine/transcribecpp_engine.h"
#include "stt-ffi/engine_exports_errors.h"

namespace zuvo::stt_ffi {

struct EngineHandle {
  stt_core::engine::EngineOptions options;
  std::shared_ptr<stt_core::engine::SttEngine> engine;
  std::shared_ptr<stt_core::engine::TranscribeCppEngine> transcribecpp;  // for its load report
  std::mutex lock;
  bool poisoned = false;  // guarded by lock
};

// The engine for an id other than "transcribe.cpp"; none is in this build.
std::expected<std::shared_ptr<stt_core::engine::SttEngine>, EngineBuildError> build_engine(
    std::string_view engine_id);

// A new handle for the options, or the creation error.
std::expected<std::unique_ptr<EngineHandle>, EngineBuildError> create_engine_handle(
    stt_core::engine::EngineOptions options);

template <class Op>
auto with_engine_lock(EngineHandle& handle, Op&& op) -> decltype(op()) {
  std::lock_guard guard(handle.lock);
  if (handle.poisoned) throw std::logic_error("engine handle poisoned by an earlier fault");
  try {
    return op();
  } catch (...) {
    handle.poisoned = true;
    throw;
  }
}

}  // namespace zuvo::stt_ffi
