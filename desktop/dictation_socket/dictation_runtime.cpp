#include "desktop/dictation_socket/dictation_runtime.h"

namespace zuvo::desktop::dictation_socket {

std::string_view take_executor_error_name(TakeExecutorError error) {
  switch (error) {
    case TakeExecutorError::Closed: return "Closed";
    case TakeExecutorError::Full: return "Full";
    case TakeExecutorError::Busy: return "Busy";
    case TakeExecutorError::Reentrant: return "Reentrant";
    case TakeExecutorError::WorkerFailed: return "WorkerFailed";
  }
  return "WorkerFailed";
}

}  // namespace zuvo::desktop::dictation_socket
