#pragma once
// How much memory the machine has, in place of the Windows memory status query. Thread-safe.

#include <cstdint>
#include <optional>

namespace zuvo::os {

// Total physical memory in bytes; none when the system cannot tell.
std::optional<std::uint64_t> total_physical_memory_bytes();

}  // namespace zuvo::os
