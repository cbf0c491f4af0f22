#pragma once
// The hub's dictation: at set-up, every dictation piece this build has, started in the fixed
// order of dictation start-up over this machine's platform pieces (the scripted desktop, the
// microphones, the real clock, the realtime WebSocket runtime); at quit, stopped again in reverse.
// Start-up never fails: a piece that cannot start writes its own stage line and the rest go on.
//
// Both calls are for the main thread. The desktop and the per-app rules live for the process.

#include "hub/shell/app.h"

namespace zuvo::hub {

// Once per process; a second call does nothing.
void start_hub_dictation(shell::App& app);

// Stops the take's road, the pill thread and the realtime runtime; nothing when not started.
void stop_hub_dictation();

}  // namespace zuvo::hub
