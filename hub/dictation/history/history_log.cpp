#include "hub/dictation/history/history_log.h"

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::history {

void history_log(std::string_view detail, std::optional<std::uint64_t> duration_ms) {
  platform::stage_log_write("history", detail, duration_ms);
}

}  // namespace zuvo::hub::dictation::history
