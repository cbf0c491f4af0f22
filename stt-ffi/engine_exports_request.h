#pragma once
// The transcription request read from its JSON value (members of the wrong type count as
// absent), and the JSON results of the load and transcribe exports. Pure.

#include <cstdint>
#include <optional>
#include <span>

#include <nlohmann/json_fwd.hpp>

#include "stt-core/engine/stt_engine.h"
#include "stt-core/engine/transcribecpp_engine.h"

namespace zuvo::stt_ffi {

// The request's `language` member (null when absent) as a hint; unreadable gives Auto.
stt_core::engine::LanguageHint read_language_hint(const nlohmann::json& language);

// The samples are borrowed, not copied; the rate is always 16000.
stt_core::engine::TranscribeRequest read_transcribe_request(
    const nlohmann::json& value, std::span<const std::int16_t> samples);

nlohmann::json segments_to_json(const std::vector<stt_core::engine::TranscriptSegment>& segments);
nlohmann::json transcription_answer(const stt_core::engine::TranscribeOutput& output);

// The report object with `loaded` true, or true when there is no report.
nlohmann::json load_answer(const std::optional<stt_core::engine::LoadReport>& report);

}  // namespace zuvo::stt_ffi
