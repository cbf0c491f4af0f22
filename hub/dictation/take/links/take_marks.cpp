#include "hub/dictation/take/links/take_marks.h"

#include <algorithm>
#include <array>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::array<std::string_view, 9> kStageNames = {
    "key-up", "stop-sent", "final-received", "stt", "cleanup-first", "cleanup-done", "paste-posted", "inject",
    "resolved"};

}  // namespace

std::string_view take_stage_name(TakeStage stage) {
  const auto i = static_cast<std::size_t>(stage);
  return i < kStageNames.size() ? kStageNames[i] : std::string_view("unknown");
}

void set_mark(TakeMarks& marks, TakeStage stage, std::uint64_t ms) {
  auto it = std::find_if(marks.marks.begin(), marks.marks.end(), [&](const auto& m) { return m.first == stage; });
  if (it != marks.marks.end()) {
    it->second = ms;
  } else {
    marks.marks.emplace_back(stage, ms);
  }
}

std::uint64_t whole_ms(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() < 0) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = elapsed - seconds;
  return static_cast<std::uint64_t>(seconds.count()) * 1000 + static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
}

std::string latency_line(const TakeMarks& marks, std::string_view label) {
  std::string parts;
  std::uint64_t previous = 0;
  for (const auto& [stage, ms] : marks.marks) {
    const std::uint64_t step = ms >= previous ? ms - previous : 0;
    parts += take_stage_name(stage);
    parts += ' ';
    parts += std::to_string(step);
    parts += "  ";
    previous = ms;
  }
  parts += "total " + std::to_string(marks.marks.empty() ? 0 : marks.marks.back().second);
  if (label.empty()) return parts;
  std::string line = "take=";
  for (char c : label) line += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return line + "  " + parts;
}

void write_latency_line(const TakeMarks& marks, TakeId take) {
  platform::stage_log_write(kLatencyStage, latency_line(marks, take_label(take)));
}

}  // namespace zuvo::hub::dictation::take
