#pragma once
// The two threads of a capture. The owner thread waits at the start gate, then takes queued
// commands, reads device packets between them, turns every device error into CaptureFailed then
// CaptureEnded, finishes every begun segment and delivers all events to the consumer. The join
// thread waits for it and records Ended, or Failed "worker_panicked" when it died by an exception.

#include "base/named_thread.h"
#include "desktop/wasapi_input/owner_state.h"

namespace zuvo::desktop::wasapi_input {

void run_owner_thread(CapturePtr capture, CaptureSelection selection, ConsumerCallback callback,
                      ClientFactory factory);

// Joins `owner`, records the end and removes the capture from the registry.
void run_join_thread(base::NamedThread& owner, const CapturePtr& capture);

}  // namespace zuvo::desktop::wasapi_input
