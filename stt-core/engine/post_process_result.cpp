#include "stt-core/engine/post_process_result.h"

#include <nlohmann/json.hpp>

namespace zuvo::stt_core::engine {

nlohmann::json write_script_conversion_outcome(const ScriptConversionOutcome& outcome) {
  nlohmann::json out = nlohmann::json::object();
  out["requested"] = outcome.requested;
  out["status"] = outcome.status;
  if (outcome.reason) out["reason"] = *outcome.reason;
  return out;
}

nlohmann::json write_post_process_result(const PostProcessResult& result) {
  nlohmann::json out = nlohmann::json::object();
  out["text"] = result.text;
  if (result.output_language) out["outputLanguage"] = *result.output_language;
  out["scriptConversionOutcome"] = write_script_conversion_outcome(result.script_conversion_outcome);
  return out;
}

}  // namespace zuvo::stt_core::engine
