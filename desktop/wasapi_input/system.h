#pragma once
// The capture layer over the platform's microphones (os/audio): a CaptureSystem for one capture
// thread, in shared event-driven mode, that watches the endpoints while prepared. Every failure
// is a CaptureError naming its step.

#include <memory>

#include "desktop/wasapi_input/capture_system.h"
#include "os/audio/microphones.h"

namespace zuvo::desktop::wasapi_input {

// Prepares the calling thread (platform thread state, wake and audio events), installs the wake
// function in `control`, and returns the capture system, to be used on this thread only.
// Fails with Os "com_initialize" (or "create_event").
CaptureResult<std::unique_ptr<CaptureSystem>> wasapi_capture_thread_setup(
    std::shared_ptr<CaptureControl> control, std::shared_ptr<os::Microphones> microphones);

}  // namespace zuvo::desktop::wasapi_input
