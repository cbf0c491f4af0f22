#pragma once
// What a take's start step carries as its capture: the take's audio buffer, shared by the
// microphone side (which fills it) and the take's parts (which stream and keep it). Any thread;
// the buffer is thread-safe.

#include <memory>

#include "hub/dictation/take/runtime/take_step.h"
#include "hub/dictation/take/steps/take_audio_buffer.h"

namespace zuvo::hub::dictation::take {

struct CaptureHandle {
  std::shared_ptr<TakeAudioBuffer> audio;
};

}  // namespace zuvo::hub::dictation::take
