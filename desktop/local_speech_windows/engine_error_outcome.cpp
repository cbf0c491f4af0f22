#include "desktop/local_speech_windows/engine_error_outcome.h"

namespace zuvo::desktop::local_speech_windows {

TakeOutcome classify_engine_error(std::string_view kind, std::string_view message) {
  if (kind == "ModelMissing" || kind == "ModelCorrupt" || kind == "InvalidModel" ||
      kind == "EngineFailure") {
    return {TakeOutcome::Kind::engine_error, std::string(message)};
  }
  if (kind == "NoSpeechDetected") return {TakeOutcome::Kind::no_speech, {}};
  return {TakeOutcome::Kind::other_failure, {}};
}

}  // namespace zuvo::desktop::local_speech_windows
