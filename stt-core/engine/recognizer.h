#pragma once
// What the speech engine runs a loaded model through: one recogniser per loaded model, fed
// 16 kHz audio that has already passed the voice check and pre-processing. A recogniser
// serialises its own runs; `report` may be asked at any time.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stt-core/engine/stt_engine.h"
#include "stt-core/engine/stt_error.h"

namespace zuvo::stt_core::engine {

struct RecognizerReport {
  std::string backend;  // e.g. "pocketsphinx"
  std::string device;   // e.g. "cpu"
  std::int32_t threads = 1;
  bool on_gpu = false;
};

struct Recognition {
  std::string text;
  std::optional<std::string> detected_language;
  std::optional<std::string> output_language;
  std::optional<double> confidence;
  std::optional<double> no_speech_prob;
  std::optional<double> avg_logprob;
  std::vector<TranscriptSegment> segments;
};

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  virtual RecognizerReport report() const = 0;
  // `samples` are 16 kHz; the request gives the language, timing and translation asks.
  virtual std::expected<Recognition, SttError> recognise(std::span<const std::int16_t> samples,
                                                         const TranscribeRequest& request) = 0;
};

}  // namespace zuvo::stt_core::engine
