#include "dictation-runtime/lib/runtime_error.h"

namespace zuvo::dictation_runtime {

std::string_view runtime_error_name(RuntimeError error) {
  switch (error) {
    case RuntimeError::Closed: return "Closed";
    case RuntimeError::Full: return "Full";
    case RuntimeError::Busy: return "Busy";
    case RuntimeError::Reentrant: return "Reentrant";
    case RuntimeError::WorkerFailed: return "WorkerFailed";
  }
  return "WorkerFailed";
}

}  // namespace zuvo::dictation_runtime
