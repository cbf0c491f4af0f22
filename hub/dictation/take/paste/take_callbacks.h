#pragma once
// Callbacks that other threads hold to post a step back to the take thread. Each holds a copy
// of the take sender (and the take id); the first call posts one step and lets the sender go,
// later calls do nothing. A step that cannot be posted (the take thread is gone) is dropped.
// Any thread.

#include <functional>

#include "hub/dictation/take/paste/paste_services.h"
#include "hub/dictation/take/runtime/take_channel.h"

namespace zuvo::hub::dictation::take {

// Posts TargetCheck with the take id and the two values.
TargetCheckNotifier make_target_check_notifier(TakeSender sender, TakeId take);

// Posts TypedWords with the job's result.
std::function<void(InsertionResult)> make_paste_completion(TakeSender sender, TakeId take);

}  // namespace zuvo::hub::dictation::take
