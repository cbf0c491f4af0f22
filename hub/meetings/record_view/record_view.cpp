#include "hub/meetings/record_view/nearlive_state.h"
#include "hub/meetings/record_view/record_state.h"

namespace zuvo::hub::meetings {
namespace {

constexpr std::uint64_t kWarnFromMs = 10'500'000;
constexpr std::uint64_t kLimitMs = 10'800'000;

}  // namespace

std::string nearlive_state_json(const NearLiveState& state) { return base::codec::write_json(state); }

std::optional<std::uint64_t> record_time_left_seconds(std::uint64_t elapsed_ms) {
  const std::uint64_t whole_ms = elapsed_ms / 1000 * 1000;
  if (whole_ms < kWarnFromMs) return std::nullopt;
  if (whole_ms >= kLimitMs) return 0;
  return (kLimitMs - whole_ms) / 1000;
}

std::string_view record_word(RecordPhase phase) {
  switch (phase) {
    case RecordPhase::recording: return "Taking notes";
    case RecordPhase::stopping: return "Saving\u2026";
    case RecordPhase::idle: break;
  }
  return "";
}

std::string record_state_json(const MeetingRecordState& state) { return base::codec::write_json(state); }

}  // namespace zuvo::hub::meetings
