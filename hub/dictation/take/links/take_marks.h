#pragma once
// The stage timings of one take: when it passed key-up, the cloud's final answer, the paste and
// so on, in milliseconds from the take's reference instant, and the "latency" stage log line
// built from them. Values; one take thread at a time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

enum class TakeStage : std::uint8_t {
  key_up = 0,
  stop_sent = 1,
  final_received = 2,
  stt = 3,
  cleanup_first = 4,
  cleanup_done = 5,
  paste_posted = 6,
  inject = 7,
  resolved = 8,
};

// "key-up", "stop-sent", … "resolved".
std::string_view take_stage_name(TakeStage stage);

// Each stage at most once, in the order stages were first recorded.
struct TakeMarks {
  std::vector<std::pair<TakeStage, std::uint64_t>> marks;
};

inline constexpr std::string_view kLatencyStage = "latency";

// Replaces the stage's time in place when recorded, else appends it.
void set_mark(TakeMarks& marks, TakeStage stage, std::uint64_t ms);

// Whole milliseconds of `elapsed` (seconds × 1000 + nanoseconds / 1 000 000); 0 when negative.
std::uint64_t whole_ms(std::chrono::nanoseconds elapsed);

// "take=g7  key-up 0  stop-sent 40  total 40": each stage with its step from the one before
// (never below 0), then the total; the "take=" part only with a non-empty label, lower-cased.
std::string latency_line(const TakeMarks& marks, std::string_view label);

// Writes latency_line(marks, "g<id>") to the stage log under "latency".
void write_latency_line(const TakeMarks& marks, TakeId take);

}  // namespace zuvo::hub::dictation::take
