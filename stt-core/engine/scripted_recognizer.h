#pragma once
// A recogniser for deterministic tests: it answers the transcript of its script whatever the
// audio, or fails as told. A model folder holding "script.json" loads as one; its form:
//   {"text": "...", "language": "en", "confidence": 0.9,
//    "segments": [{"text", "startSec", "endSec", "speakerId"}],
//    "loadError": ERROR, "transcribeError": ERROR}
// where ERROR is {"kind": K, ...} with K and the members as the library's error answer writes
// them ("NoSpeechDetected", "LowConfidence" with "hallucinationScore" and "suggestDiscard",
// "OutputTruncated" with "partialText", "BackendFailure" with "backend" and "detail",
// "EngineFailure" with "message", ...). Without segments one segment spans the whole audio.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "stt-core/engine/recognizer.h"

namespace zuvo::stt_core::engine {

inline constexpr std::string_view kScriptFileName = "script.json";

struct Script {
  std::string text;
  std::optional<std::string> language;
  std::optional<double> confidence;
  std::optional<std::vector<TranscriptSegment>> segments;
  std::optional<SttError> load_error;
  std::optional<SttError> transcribe_error;
};

// The script in `value`, or a text saying what is wrong with it.
std::expected<Script, std::string> read_script(const nlohmann::json& value);
// An error as the script writes it; the text names what is wrong.
std::expected<SttError, std::string> read_scripted_error(const nlohmann::json& value);

// Fails with the script's load error, or with an engine error when the file is unreadable.
std::expected<std::unique_ptr<Recognizer>, SttError> open_scripted_recognizer(
    const std::filesystem::path& script_file);
std::expected<std::unique_ptr<Recognizer>, SttError> make_scripted_recognizer(Script script);

}  // namespace zuvo::stt_core::engine
