#pragma once
// A per-thread count of guarded regions the thread is inside (0 at thread start).

#include <cstdint>

namespace zuvo::hub::agent {

// The calling thread's counter; raise by one on entering a guarded region,
// lower by one (never below zero) on leaving.
std::uint32_t& thread_guard_depth();

}  // namespace zuvo::hub::agent
