#include "stt-ffi/engine_exports_request.h"

#include <nlohmann/json.hpp>

#include "stt-core/engine/language_selection.h"
#include "stt-core/engine/post_process_result.h"

namespace zuvo::stt_ffi {
namespace {

using Json = nlohmann::json;
using namespace stt_core::engine;

const Json* member(const Json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

std::vector<std::string> strings_member(const Json& value, const char* name) {
  std::vector<std::string> out;
  if (const auto* m = member(value, name); m && m->is_array()) {
    for (const auto& item : *m) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
  }
  return out;
}

std::optional<bool> flag_member(const Json& value, const char* name) {
  const auto* m = member(value, name);
  if (m == nullptr || !m->is_boolean()) return std::nullopt;
  return m->get<bool>();
}

template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

LanguageHint read_language_hint(const Json& language) {
  const auto selection = read_language_selection(language);
  if (!selection || selection->mode == "auto") return {LanguageHint::Auto{}};
  if (selection->mode == "exact") {
    return {LanguageHint::Exact{selection->codes.empty() ? std::string() : selection->codes.front()}};
  }
  return {LanguageHint::OneOf{selection->codes}};
}

TranscribeRequest read_transcribe_request(const Json& value,
                                          std::span<const std::int16_t> samples) {
  TranscribeRequest request;
  request.vocabulary = strings_member(value, "vocabulary");
  request.language_candidates = strings_member(value, "languageCandidates");
  if (const auto* route = member(value, "audioRoute"); route && route->is_string()) {
    const auto& text = route->get_ref<const std::string&>();
    request.audio_route = text == "auto"     ? AudioRoute::Auto
                          : text == "online" ? AudioRoute::Online
                                             : AudioRoute::Offline;
  }
  const auto* language = member(value, "language");
  request.language = read_language_hint(language != nullptr ? *language : Json(nullptr));
  request.normalize_numbers = flag_member(value, "normalizeNumbers");
  request.translate_to_english = flag_member(value, "translateToEnglish").value_or(false);
  request.want_word_timestamps = flag_member(value, "wantWordTimestamps").value_or(false);
  request.code_switching = flag_member(value, "codeSwitching").value_or(false);
  if (const auto* provider = member(value, "provider"); provider && provider->is_string()) {
    request.provider = provider->get<std::string>();
  }
  request.provider_configured = flag_member(value, "providerConfigured");
  request.samples = samples;
  request.sample_rate = 16000;
  return request;
}

Json segments_to_json(const std::vector<TranscriptSegment>& segments) {
  Json out = Json::array();
  for (const auto& s : segments) {
    out.push_back(Json{{"text", s.text},
                       {"startSec", optional_json(s.start_sec)},
                       {"endSec", optional_json(s.end_sec)},
                       {"speakerId", optional_json(s.speaker_id)}});
  }
  return out;
}

Json transcription_answer(const TranscribeOutput& output) {
  Json out = Json::object();
  out["text"] = output.text;
  out["detectedLanguage"] = optional_json(output.detected_language);
  out["outputLanguage"] = optional_json(output.output_language);
  out["scriptConversionOutcome"] = output.script_conversion_outcome
                                       ? write_script_conversion_outcome(*output.script_conversion_outcome)
                                       : Json(nullptr);
  out["confidence"] = optional_json(output.confidence);
  out["noSpeechProb"] = optional_json(output.no_speech_prob);
  out["avgLogprob"] = optional_json(output.avg_logprob);
  out["segments"] = segments_to_json(output.segments);
  out["hallucinationScore"] = output.hallucination_score;
  out["processingApplied"] = Json{{"numbers", output.processing_applied.numbers},
                                  {"punctuation", output.processing_applied.punctuation},
                                  {"casing", output.processing_applied.casing},
                                  {"server", output.processing_applied.server}};
  return out;
}

Json load_answer(const std::optional<LoadReport>& report) {
  if (!report) return true;
  return Json{{"backend", report->backend},
              {"device", report->device},
              {"loaded", true},
              {"onGpu", report->on_gpu},
              {"threads", report->threads},
              {"warmupMs", optional_json(report->warmup_ms)}};
}

}  // namespace zuvo::stt_ffi
