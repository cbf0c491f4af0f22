#include "hub/dictation/take/controller/controller_services.h"

#include <chrono>

#include "hub/dictation/pill/pill_publication.h"
#include "hub/dictation/take/runtime/take_runtime.h"
#include "hub/dictation/take/runtime/take_thread.h"

namespace zuvo::hub::dictation::take {

void ControllerServices::publish_pill(TakeId take, PillState state) { publish_take_pill_state(take, std::move(state)); }

PillState ControllerServices::microphone_error_notice(std::string_view failure) {
  return PillState{PillNotice{"micOff", std::string(failure), std::nullopt, true, std::nullopt}};
}

bool ControllerServices::post_take_signal(TakeSignal signal) { return take::post_take_signal(std::move(signal)); }

std::uint64_t ControllerServices::unfinished_take_count() { return take_thread_gauges().unfinished_take_count.load(); }

std::int64_t ControllerServices::unix_ms_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace zuvo::hub::dictation::take
