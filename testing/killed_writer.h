#pragma once
// For tests that kill a writer at a random moment and check that what survives is whole: file
// contents whose every byte depends on their number, and a timer that kills this process.

#include <chrono>
#include <cstddef>
#include <string>

namespace zuvo::testing {

// Version `n` of a file of about `size` bytes; a cut file or a mix of two versions matches none.
std::string file_version(int n, std::size_t size);

// True when `bytes` is exactly one whole version of that size.
bool is_whole_version(const std::string& bytes, std::size_t size);

// Kills this process with SIGKILL after a random delay of up to `at_most`, from another thread,
// so whatever the calling thread is doing is cut off mid-way.
void kill_self_within(std::chrono::microseconds at_most);

}  // namespace zuvo::testing
