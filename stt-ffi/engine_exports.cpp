// The engine exports: engine handles, batch transcription and the audio utilities.
#include <cstdint>
#include <exception>
#include <span>
#include <variant>

#include "stt-core/engine/async_op.h"
#include "stt-core/engine/audio_processing.h"
#include "stt-ffi/engine_exports_errors.h"
#include "stt-ffi/engine_exports_handle.h"
#include "stt-ffi/engine_exports_options.h"
#include "stt-ffi/engine_exports_request.h"
#include "stt-ffi/engine_exports_samples.h"
#include "stt-ffi/envelope.h"
#include "zuvo_stt_ffi.h"

namespace {

using namespace zuvo::stt_ffi;
namespace engine = zuvo::stt_core::engine;

EngineHandle* handle_of(ZuvoSttEngine* opaque) { return reinterpret_cast<EngineHandle*>(opaque); }

char* null_engine() { return stt_error_envelope("InvalidArgument", "null engine handle"); }

// The checks shared by preprocess and agc; `process` makes the new samples.
template <class Process>
char* processed_samples(const std::int16_t* samples, std::size_t count, std::uint32_t rate,
                        std::int16_t** out_samples, std::size_t* out_count, Process process) {
  return guard_export([&]() -> char* {
    if (out_count == nullptr || out_samples == nullptr || (samples == nullptr && count > 0)) {
      return stt_error_envelope("InvalidArgument", "null pointer argument");
    }
    if (rate == 0) return stt_error_envelope("InvalidArgument", "sample_rate must be > 0");
    const auto result = process(std::span<const std::int16_t>(samples, count), rate);
    *out_samples = register_sample_buffer(result);
    *out_count = result.size();
    return nullptr;
  });
}

}  // namespace

extern "C" {

char* zuvo_stt_engine_create(const char* options_json, ZuvoSttEngine** out_engine) {
  return guard_export([&]() -> char* {
    if (out_engine == nullptr) return stt_error_envelope("InvalidArgument", "out_engine is null");
    auto value = read_json_argument(options_json);
    if (auto* answer = std::get_if<char*>(&value)) return *answer;
    auto handle = create_engine_handle(read_engine_options(std::get<Json>(value)));
    if (!handle) return engine_build_error_envelope(handle.error());
    *out_engine = reinterpret_cast<ZuvoSttEngine*>(handle->release());
    return nullptr;
  });
}

void zuvo_stt_engine_destroy(ZuvoSttEngine* opaque) { delete handle_of(opaque); }

bool zuvo_stt_engine_is_ready(ZuvoSttEngine* opaque) {
  if (opaque == nullptr) return false;
  try {
    return handle_of(opaque)->engine->is_ready();
  } catch (...) {
    return false;
  }
}

char* zuvo_stt_engine_load(ZuvoSttEngine* opaque, const char* model_id) {
  return guard_export([&]() -> char* {
    auto* handle = handle_of(opaque);
    if (handle == nullptr) return null_engine();
    auto id = read_text_argument(model_id);
    if (auto* answer = std::get_if<char*>(&id)) return *answer;
    const auto outcome = with_engine_lock(*handle, [&] {
      return engine::drive_to_completion(
          handle->engine->load(std::string(std::get<std::string_view>(id))));
    });
    if (!outcome) return stt_error_kind(outcome.error());
    std::optional<engine::LoadReport> report;
    if (handle->transcribecpp) report = engine::transcribecpp_load_report(*handle->transcribecpp);
    return stt_ok_envelope(load_answer(report));
  });
}

char* zuvo_stt_engine_unload(ZuvoSttEngine* opaque) {
  return guard_export([&]() -> char* {
    auto* handle = handle_of(opaque);
    if (handle == nullptr) return null_engine();
    with_engine_lock(*handle, [&] { return engine::drive_to_completion(handle->engine->unload()); });
    return stt_ok_envelope(true);
  });
}

char* zuvo_stt_transcribe(ZuvoSttEngine* opaque, const int16_t* samples, size_t count,
                          const char* request_json) {
  return guard_export([&]() -> char* {
    auto* handle = handle_of(opaque);
    if (handle == nullptr) return null_engine();
    if (samples == nullptr && count > 0) {
      return stt_error_envelope("InvalidArgument", "null sample buffer");
    }
    auto value = read_json_argument(request_json);
    if (auto* answer = std::get_if<char*>(&value)) return *answer;
    auto request = read_transcribe_request(std::get<Json>(value),
                                           std::span<const std::int16_t>(samples, count));
    const auto outcome = with_engine_lock(*handle, [&] {
      return engine::drive_to_completion(handle->engine->transcribe(std::move(request)));
    });
    if (!outcome) return stt_error_kind(outcome.error());
    return stt_ok_envelope(transcription_answer(*outcome));
  });
}

char* zuvo_stt_has_speech(const int16_t* samples, size_t count, uint32_t sample_rate) {
  return guard_export([&]() -> char* {
    if (samples == nullptr && count > 0) {
      return stt_error_envelope("InvalidArgument", "null sample buffer");
    }
    if (sample_rate == 0) return stt_error_envelope("InvalidArgument", "sample_rate must be > 0");
    const bool speech =
        engine::speech_energy_test(std::span<const std::int16_t>(samples, count), sample_rate);
    return stt_ok_envelope(Json{{"hasSpeech", speech}});
  });
}

char* zuvo_stt_preprocess(const int16_t* samples, size_t count, uint32_t sample_rate,
                          int16_t** out_samples, size_t* out_count) {
  return processed_samples(samples, count, sample_rate, out_samples, out_count,
                           [](std::span<const std::int16_t> in, std::uint32_t rate) {
                             return engine::preprocess_audio(in, rate);
                           });
}

char* zuvo_stt_agc(const int16_t* samples, size_t count, uint32_t sample_rate,
                   int16_t** out_samples, size_t* out_count) {
  return processed_samples(samples, count, sample_rate, out_samples, out_count,
                           [](std::span<const std::int16_t> in, std::uint32_t rate) {
                             return engine::auto_gain(in, rate, 18.0);
                           });
}

void zuvo_stt_samples_free(int16_t* samples) { release_sample_buffer(samples); }

char* zuvo_stt_vad(const char*) {
  return guard_export([] {
    return stt_error_envelope(
        "FeatureDisabled",
        "voice activity detection needs the `sherpa` build feature, which this build does not "
        "contain");
  });
}

}  // extern "C"
