#pragma once
// What a speech library failure means for a local take. Pure, thread-safe.

#include <string>
#include <string_view>

namespace zuvo::desktop::local_speech_windows {

struct TakeOutcome {
  enum class Kind {
    engine_error,  // the model or engine failed; `message` is the library's
    no_speech,     // nothing was said: the take ends without text
    other_failure,
  };
  Kind kind = Kind::other_failure;
  std::string message;  // only for engine_error

  friend bool operator==(const TakeOutcome&, const TakeOutcome&) = default;
};

// Maps the library's error kind name ("ModelMissing", "NoSpeechDetected", ...) and message.
TakeOutcome classify_engine_error(std::string_view kind, std::string_view message);

}  // namespace zuvo::desktop::local_speech_windows
