#include "hub/meetings/segment_sender/nearlive_line.h"

#include <fmt/format.h>

namespace zuvo::hub::meetings::segment_sender {

std::string line_stamp(std::int64_t start_ms) {
  const std::int64_t seconds = start_ms < 0 ? 0 : start_ms / 1000;
  if (seconds < 3600) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

NearLiveLine render_line(const NearliveLine& line) {
  return NearLiveLine{line.id, line.track_id, line.text, line.label, line_stamp(line.start_ms)};
}

}  // namespace zuvo::hub::meetings::segment_sender
