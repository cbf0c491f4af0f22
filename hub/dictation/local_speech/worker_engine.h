#pragma once
// The speech worker's engine: one engine of the loaded library behind the worker's three
// operations (load, unload, transcribe), each answering the library's envelope. Used by the
// worker loop's one thread only; the table must outlive the engine.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hub/dictation/local_speech/stt_envelope.h"
#include "hub/dictation/local_speech/stt_function_table.h"

namespace zuvo::hub::dictation::local_speech {

class WorkerEngine;

// The operations, in their order. The crash-test table differs only in transcribe.
struct WorkerEngineOps {
  SttEnvelope (*load)(WorkerEngine&, std::string_view model);
  SttEnvelope (*unload)(WorkerEngine&);
  SttEnvelope (*transcribe)(WorkerEngine&, const std::int16_t* samples, std::size_t count,
                            const nlohmann::json& request);
};

SttEnvelope worker_engine_load(WorkerEngine& engine, std::string_view model);
SttEnvelope worker_engine_unload(WorkerEngine& engine);
// Passes the samples by pointer and count, and the request as compact JSON.
SttEnvelope worker_engine_transcribe(WorkerEngine& engine, const std::int16_t* samples, std::size_t count,
                                     const nlohmann::json& request);
// Ends the process at once with exit code 7, writing nothing and calling nothing.
[[noreturn]] SttEnvelope worker_engine_transcribe_crash(WorkerEngine& engine, const std::int16_t* samples,
                                                        std::size_t count, const nlohmann::json& request);

inline constexpr WorkerEngineOps kNormalWorkerEngineOps{worker_engine_load, worker_engine_unload,
                                                       worker_engine_transcribe};
inline constexpr WorkerEngineOps kCrashTestWorkerEngineOps{worker_engine_load, worker_engine_unload,
                                                          worker_engine_transcribe_crash};

class WorkerEngine {
 public:
  // Takes over `engine` (made by the table's engine_create); destroys it when released.
  WorkerEngine(const SttFunctionTable& functions, ZuvoSttEngine* engine, const WorkerEngineOps& ops)
      : functions_(functions), engine_(engine), ops_(ops) {}
  ~WorkerEngine();
  WorkerEngine(const WorkerEngine&) = delete;
  WorkerEngine& operator=(const WorkerEngine&) = delete;

  SttEnvelope load(std::string_view model) { return ops_.load(*this, model); }
  SttEnvelope unload() { return ops_.unload(*this); }
  SttEnvelope transcribe(const std::int16_t* samples, std::size_t count, const nlohmann::json& request) {
    return ops_.transcribe(*this, samples, count, request);
  }

  const SttFunctionTable& functions() const { return functions_; }
  ZuvoSttEngine* handle() const { return engine_; }

 private:
  const SttFunctionTable& functions_;
  ZuvoSttEngine* engine_;
  WorkerEngineOps ops_;
};

// The library's text argument: `text` unchanged, or an empty text when it holds a NUL byte.
std::string stt_c_text(std::string_view text);

}  // namespace zuvo::hub::dictation::local_speech
