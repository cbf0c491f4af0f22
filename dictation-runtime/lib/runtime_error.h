#pragma once
// The one-byte failure of a dictation runtime operation. The runtime's own operations never
// answer Busy; it is kept for the callers that share the type.

#include <cstdint>
#include <string_view>

namespace zuvo::dictation_runtime {

enum class RuntimeError : std::uint8_t {
  Closed = 0,        // the runtime no longer accepts work, or the work was cancelled
  Full = 1,          // a limit is reached
  Busy = 2,
  Reentrant = 3,     // called on a runtime thread, where waiting would never wake
  WorkerFailed = 4,  // the executor or the thread could not be had
};

// The variant name as log lines print it: "Closed", "Full", "Busy", "Reentrant", "WorkerFailed".
std::string_view runtime_error_name(RuntimeError error);

}  // namespace zuvo::dictation_runtime
