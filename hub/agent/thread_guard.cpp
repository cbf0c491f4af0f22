#include "hub/agent/thread_guard.h"

namespace zuvo::hub::agent {

std::uint32_t& thread_guard_depth() {
  thread_local std::uint32_t depth = 0;
  return depth;
}

}  // namespace zuvo::hub::agent
