#pragma once
// The meetings area as start-up sees it. Not built yet.

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::meetings {

// Starts the meetings side of the hub; stage line "meeting session". An error
// fails the hub's setup.
base::Status start_meetings(shell::App& app);
// Closes the meetings storage at exit.
void close_meetings_storage(shell::App& app);

}  // namespace zuvo::hub::meetings
