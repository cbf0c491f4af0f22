#include "stt-core/engine/scripted_recognizer.h"

#include <cstdint>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"

namespace zuvo::stt_core::engine {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxScriptBytes = 1 << 20;

std::optional<std::string> text_member(const Json& value, const char* name) {
  const auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> number_member(const Json& value, const char* name) {
  const auto it = value.find(name);
  if (it == value.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

bool flag_member(const Json& value, const char* name) {
  const auto it = value.find(name);
  return it != value.end() && it->is_boolean() && it->get<bool>();
}

std::uint64_t unsigned_member(const Json& value, const char* name) {
  const auto it = value.find(name);
  return it != value.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

class ScriptedRecognizer final : public Recognizer {
 public:
  explicit ScriptedRecognizer(Script script) : script_(std::move(script)) {}

  RecognizerReport report() const override { return {"scripted", "cpu", 1, false}; }

  std::expected<Recognition, SttError> recognise(std::span<const std::int16_t> samples,
                                                 const TranscribeRequest&) override {
    std::lock_guard lock(mu_);
    if (script_.transcribe_error) return std::unexpected(*script_.transcribe_error);
    Recognition out;
    out.text = script_.text;
    out.detected_language = script_.language;
    out.confidence = script_.confidence;
    if (script_.segments) {
      out.segments = *script_.segments;
    } else if (!script_.text.empty()) {
      out.segments.push_back({script_.text, 0.0, static_cast<double>(samples.size()) / 16000.0,
                              std::nullopt});
    }
    return out;
  }

 private:
  std::mutex mu_;
  Script script_;
};

}  // namespace

std::expected<SttError, std::string> read_scripted_error(const Json& value) {
  if (!value.is_object()) return std::unexpected("an error must be an object");
  const auto kind = text_member(value, "kind").value_or("");
  const auto text = [&](const char* name) { return text_member(value, name).value_or(""); };
  const auto partial = text("partialText");
  using E = SttError;
  using T = TranscribeCppError;
  if (kind == "ModelMissing") return E{E::ModelMissing{text("modelId")}};
  if (kind == "AssetRequiredForLanguage") return E{E::AssetRequiredForLanguage{text("code")}};
  if (kind == "TranslationUnsupported") return E{E::TranslationUnsupported{}};
  if (kind == "NoSpeechDetected") return E{E::NoSpeechDetected{}};
  if (kind == "NetworkUnreachable") return E{E::NetworkUnreachable{}};
  if (kind == "NotEntitled") return E{E::NotEntitled{}};
  if (kind == "UnsupportedDevice") {
    return E{E::UnsupportedDevice{number_member(value, "ramGB").value_or(0),
                                  number_member(value, "requiredRamGB")}};
  }
  if (kind == "PolicyForcedOffline") return E{E::PolicyForcedOffline{text("reason")}};
  if (kind == "LowConfidence") {
    const auto score = std::min<std::uint64_t>(unsigned_member(value, "hallucinationScore"), 255);
    return E{E::LowConfidence{static_cast<std::uint8_t>(score),
                              flag_member(value, "suggestDiscard")}};
  }
  if (kind == "AudioTooLong") {
    const auto limit = std::min<std::uint64_t>(unsigned_member(value, "limitSeconds"),
                                               std::numeric_limits<std::uint32_t>::max());
    return E{E::AudioTooLong{static_cast<std::uint32_t>(limit)}};
  }
  if (kind == "AudioTooLarge") return E{E::AudioTooLarge{unsigned_member(value, "limitBytes")}};
  if (kind == "AuthUnavailable") return E{E::AuthUnavailable{}};
  if (kind == "Transient") return E{E::Transient{flag_member(value, "retryable")}};
  if (kind == "BackendFailure") {
    if (auto backend = text_member(value, "backend")) {
      return E::engine(T{T::BackendFailure{*backend, text("detail")}});
    }
    return E::engine(T{T::BackendsFailed{text("detail")}});
  }
  if (kind == "OutputTruncated") return E::engine(T{T::DecodeBudget{partial}});
  if (kind == "OutputRepetition") return E::engine(T{T::Repetition{partial}});
  if (kind == "Aborted") return E::engine(T{T::Aborted{partial}});
  if (kind == "UnsupportedLanguage") {
    return E::engine(T{T::UnsupportedLanguage{text_member(value, "code"), text("detail")}});
  }
  if (kind == "EngineFailure") return E::other(text("message"));
  return std::unexpected("unknown error kind \"" + kind + "\"");
}

std::expected<Script, std::string> read_script(const Json& value) {
  if (!value.is_object()) return std::unexpected("a script must be an object");
  Script script;
  script.text = text_member(value, "text").value_or("");
  script.language = text_member(value, "language");
  script.confidence = number_member(value, "confidence");
  if (const auto it = value.find("segments"); it != value.end() && it->is_array()) {
    script.segments.emplace();
    for (const auto& item : *it) {
      if (!item.is_object()) return std::unexpected("a segment must be an object");
      script.segments->push_back({text_member(item, "text").value_or(""),
                                  number_member(item, "startSec"), number_member(item, "endSec"),
                                  text_member(item, "speakerId")});
    }
  }
  for (const auto& [name, slot] : {std::pair{"loadError", &script.load_error},
                                   std::pair{"transcribeError", &script.transcribe_error}}) {
    const auto it = value.find(name);
    if (it == value.end() || it->is_null()) continue;
    auto error = read_scripted_error(*it);
    if (!error) return std::unexpected(std::string(name) + ": " + error.error());
    *slot = std::move(*error);
  }
  return script;
}

std::expected<std::unique_ptr<Recognizer>, SttError> make_scripted_recognizer(Script script) {
  if (script.load_error) return std::unexpected(*script.load_error);
  return std::make_unique<ScriptedRecognizer>(std::move(script));
}

std::expected<std::unique_ptr<Recognizer>, SttError> open_scripted_recognizer(
    const std::filesystem::path& script_file) {
  auto bytes = base::read_file(script_file, kMaxScriptBytes);
  if (!bytes) return std::unexpected(SttError::other("cannot read the script: " + bytes.error().message));
  const auto value = Json::parse(*bytes, nullptr, false);
  if (value.is_discarded()) return std::unexpected(SttError::other("the script is not JSON"));
  auto script = read_script(value);
  if (!script) return std::unexpected(SttError::other("bad script: " + script.error()));
  return make_scripted_recognizer(std::move(*script));
}

}  // namespace zuvo::stt_core::engine
