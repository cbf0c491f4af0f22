#pragma once
// The meeting microphone: a capture on the default microphone (desktop/wasapi_input) whose 16 kHz
// packets are placed on the recording clock (mic_stream_clock.h) and handed to the microphone
// track's hand-off ring, with a "meeting-mic" thread that records a capture failure as a loss (an
// open gap, `microphone_down`, the failure text) and closes the capture at the stop.
// This is the first open only: reopening after a loss is not done here.

#include <memory>

#include "hub/meetings/recorder/recorder_services.h"
#include "os/audio/microphones.h"

namespace zuvo::hub::meetings::recorder {

// The microphone starter the recorder takes. A failed first open is not a start error: it leaves
// `microphone_error` and `microphone_down` set.
MicStarter meeting_mic_starter(std::shared_ptr<os::Microphones> microphones);

}  // namespace zuvo::hub::meetings::recorder
