#pragma once
// The speech library's answer envelope and the speech worker's reply: {"ok": true, "result": R}
// or {"ok": false, "error": {"kind": K, "message": M}}. Pure functions; thread-safe.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation::local_speech {

struct SttError {
  std::string kind;  // "EngineFailure", "ModelMissing", "NoSpeechDetected", ...
  std::string message;
  friend bool operator==(const SttError&, const SttError&) = default;
};

// The result value, or the error record.
using SttEnvelope = std::expected<nlohmann::json, SttError>;

inline constexpr std::string_view kEngineFailure = "EngineFailure";

// Reads an envelope text. A text that is no envelope (not JSON, no boolean "ok", a failure
// without a text "kind" and "message") gives kind "EngineFailure" with "unreadable answer: {}"
// and what was wrong. A success without "result" has the result null.
SttEnvelope stt_envelope_parse(std::string_view text);

// Reads an answer of the library and gives the library's copy back through `string_free`
// (requires a non-null `string_free`). A null answer gives "EngineFailure" with
// "the engine returned nothing".
SttEnvelope stt_result_from_cstring(void (*string_free)(char*), char* text);

// The envelope as compact JSON with sorted members; invalid UTF-8 in its texts becomes U+FFFD.
std::string stt_envelope_text(const SttEnvelope& envelope);

}  // namespace zuvo::hub::dictation::local_speech
