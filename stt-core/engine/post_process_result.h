#pragma once
// The post-processing result and its script-conversion outcome, with their JSON writers
// (members as the library writes them; optional members left out when absent). Never fail.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::stt_core::engine {

struct ScriptConversionOutcome {
  std::string requested = "off";  // "off", "toSimplified", "toTraditional"
  std::string status = "off";     // "off", "applied", "notApplied"
  std::optional<std::string> reason;  // "languageUnknown" or "notChinese" with "notApplied"
  friend bool operator==(const ScriptConversionOutcome&, const ScriptConversionOutcome&) = default;
};

struct PostProcessResult {
  std::string text;
  std::optional<std::string> output_language;
  ScriptConversionOutcome script_conversion_outcome;
};

nlohmann::json write_script_conversion_outcome(const ScriptConversionOutcome& outcome);
nlohmann::json write_post_process_result(const PostProcessResult& result);

}  // namespace zuvo::stt_core::engine
