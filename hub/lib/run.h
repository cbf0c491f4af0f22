#pragma once

namespace zuvo::hub {

// The hub's life on a normal start: assembles the application on the shell
// and hands the main thread to its event loop. Ends the process itself.
[[noreturn]] void run();

}  // namespace zuvo::hub
