#pragma once
// Cryptographically secure random bytes from the system generator (libsodium).
// Thread-safe. Never fails: a generator that cannot start stops the process.

#include <cstdint>
#include <span>
#include <vector>

namespace zuvo::base {

void fill_random(std::span<std::uint8_t> out);
std::vector<std::uint8_t> random_bytes(std::size_t n);
std::uint64_t random_u64();
// Uniform in [0, upper); 0 when upper is 0.
std::uint32_t random_uniform(std::uint32_t upper);

}  // namespace zuvo::base
