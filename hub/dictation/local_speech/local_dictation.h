#pragma once
// Dictation on this PC: takes' audio transcribed one after another by the speech worker on the
// thread "zuvo-dictation-local". The worker is started on the first take, loads the model once,
// and is started afresh (and the take tried once more) when it stopped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "hub/dictation/local_speech/stt_worker.h"

namespace zuvo::hub::dictation::local_speech {

struct LocalDictationOptions {
  SttWorkerOptions worker;
  std::string model_id;  // the installed model the worker loads
  std::chrono::seconds load_timeout{120};
  // A transcription may take this long, or three times the audio's length when that is longer.
  std::chrono::seconds transcribe_timeout{60};
};

inline constexpr std::string_view kNoSpeech = "no_speech";

// The words, or the failure: "no_speech" when the engine heard none, "local_speech_failed" with
// "{kind}: {message}" for another answer of the engine, or the worker's own failure
// ("stt_worker_stopped", "stt_no_answer", "spawn_failed", ...).
using LocalWords = base::Result<std::string>;
using LocalWordsDone = std::function<void(LocalWords)>;

class LocalDictation {
 public:
  // Starts the thread; the worker itself starts with the first take. Fails with
  // "thread_start_failed".
  static base::Result<std::unique_ptr<LocalDictation>> start(LocalDictationOptions options);
  // Stops the thread after the take it is working on, ends the worker; queued takes are dropped
  // without their `done`.
  ~LocalDictation();
  LocalDictation(const LocalDictation&) = delete;
  LocalDictation& operator=(const LocalDictation&) = delete;

  // Queues one take's 16 kHz mono samples; `language` is a language code, or empty to let the
  // model decide. `done` runs on "zuvo-dictation-local". Thread-safe.
  void transcribe(std::vector<std::int16_t> samples, std::string language, LocalWordsDone done);

  struct State;  // shared with the thread

 private:
  LocalDictation(std::shared_ptr<State> state, base::NamedThread thread)
      : state_(std::move(state)), thread_(std::move(thread)) {}
  std::shared_ptr<State> state_;
  base::NamedThread thread_;
};

}  // namespace zuvo::hub::dictation::local_speech
