#include "dictation-runtime/dictation_socket_control/driver_wake.h"

#include <limits>

namespace zuvo::dictation_runtime {

void DriverWake::raise() {
  std::lock_guard lock(mutex);
  if (generation != std::numeric_limits<std::uint64_t>::max()) ++generation;
  condition.notify_all();
  if (waker) waker();
}

void DriverWake::signal() {
  std::lock_guard lock(mutex);
  condition.notify_all();
}

std::uint64_t DriverWake::read_generation() {
  std::lock_guard lock(mutex);
  return generation;
}

}  // namespace zuvo::dictation_runtime
