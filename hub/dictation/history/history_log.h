#pragma once
// History's stage-log lines, all under the stage name "history". Thread-safe.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvo::hub::dictation::history {

void history_log(std::string_view detail, std::optional<std::uint64_t> duration_ms = std::nullopt);

}  // namespace zuvo::hub::dictation::history
