#pragma once
// The speech worker's side of its pipe (the hub's executable started with --zuvo-stt-worker).
// Each request is one line of compact JSON {"op", "samples", ...} followed by exactly "samples"
// signed 16-bit little-endian samples; each reply is "@@zuvo-stt@@", the envelope JSON and a
// line feed, flushed at once. Ops: "load" {"model"}, "unload", "transcribe" {"request"}, and
// "hello", which answers true once the engine is made.

#include <cstdio>
#include <string>
#include <string_view>

#include "base/error.h"
#include "hub/dictation/local_speech/stt_function_table.h"

namespace zuvo::hub::dictation::local_speech {

inline constexpr std::string_view kSttReplyMarker = "@@zuvo-stt@@";

// How the worker makes its engine; the hub passes it through the worker's environment.
struct SttWorkerConfig {
  std::string engine_id = "transcribe.cpp";  // ZUVO_STT_WORKER_ENGINE
  std::string accelerator = "auto";          // ZUVO_STT_WORKER_ACCEL: "cpu", "cuda", ...; "auto" lets the engine choose
  bool crash_test = false;                   // ZUVO_STT_WORKER_CRASH set while the accelerator is not "cpu"
};

inline constexpr const char* kWorkerEngineVariable = "ZUVO_STT_WORKER_ENGINE";
inline constexpr const char* kWorkerAccelVariable = "ZUVO_STT_WORKER_ACCEL";
inline constexpr const char* kWorkerCrashVariable = "ZUVO_STT_WORKER_CRASH";

SttWorkerConfig stt_worker_config_from_environment();

// Makes the engine over the library's models folder ("zuvo_stt_model_dir" of "zuvo"), then
// answers requests from `in` on `out` until `in` ends; releases the engine at the end. Fails
// with "stt_worker" when the engine cannot be made, or when a request line cannot be read (its
// samples cannot be told apart from the next line, so the stream is given up after an error
// reply). Runs on the calling thread.
base::Status stt_worker_loop(const SttFunctionTable& functions, const SttWorkerConfig& config, std::FILE* in,
                             std::FILE* out);

}  // namespace zuvo::hub::dictation::local_speech
