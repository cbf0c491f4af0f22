#pragma once
// The take identifier: a number that grows with each take. Logs write it as "g" and the number,
// and every take log line begins "take=g<id>". Pure; any thread.

#include <cstdint>
#include <string>

namespace zuvo::hub::dictation::take {

using TakeId = std::uint64_t;

// "g12".
std::string take_label(TakeId take);
// "take=g12": the start of every take log line.
std::string take_log_prefix(TakeId take);

}  // namespace zuvo::hub::dictation::take
