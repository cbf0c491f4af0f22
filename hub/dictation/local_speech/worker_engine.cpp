#include "hub/dictation/local_speech/worker_engine.h"

#include <cstdlib>
#include <string>

namespace zuvo::hub::dictation::local_speech {

std::string stt_c_text(std::string_view text) {
  // A C string would end at the NUL and pass on a different text than was asked for.
  if (text.find('\0') != std::string_view::npos) return {};
  return std::string(text);
}

WorkerEngine::~WorkerEngine() { functions_.engine_destroy(engine_); }

SttEnvelope worker_engine_load(WorkerEngine& engine, std::string_view model) {
  const std::string text = stt_c_text(model);
  const auto& f = engine.functions();
  return stt_result_from_cstring(f.string_free, f.engine_load(engine.handle(), text.c_str()));
}

SttEnvelope worker_engine_unload(WorkerEngine& engine) {
  const auto& f = engine.functions();
  return stt_result_from_cstring(f.string_free, f.engine_unload(engine.handle()));
}

SttEnvelope worker_engine_transcribe(WorkerEngine& engine, const std::int16_t* samples, std::size_t count,
                                     const nlohmann::json& request) {
  const std::string text =
      stt_c_text(request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const auto& f = engine.functions();
  return stt_result_from_cstring(f.string_free, f.transcribe(engine.handle(), samples, count, text.c_str()));
}

SttEnvelope worker_engine_transcribe_crash(WorkerEngine&, const std::int16_t*, std::size_t, const nlohmann::json&) {
  // Stands for the graphics driver taking the worker down mid-transcription.
  std::_Exit(7);
}

}  // namespace zuvo::hub::dictation::local_speech
