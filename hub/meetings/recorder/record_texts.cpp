#include "hub/meetings/recorder/record_texts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "base/utf.h"
#include "base/uuid.h"

namespace zuvo::hub::meetings::recorder {

std::string new_meeting_id() {
  std::string id = base::Uuid::v4().to_string();
  std::ranges::transform(id, id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

std::filesystem::path meeting_dir(const std::filesystem::path& root, std::string_view meeting_id) {
  return root / "Meetings" / std::string(meeting_id);
}

bool same_meeting_id(std::string_view a, std::string_view b) { return base::ascii_iequals(a, b); }

std::string elapsed_text(double seconds) {
  const double clamped = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  const auto total = static_cast<std::uint64_t>(std::llround(std::min(clamped, 9.0e15)));
  const std::uint64_t h = total / 3600;
  const std::uint64_t m = total / 60 % 60;
  const std::uint64_t s = total % 60;
  if (h == 0) return fmt::format("{}:{:02}", total / 60, s);
  return fmt::format("{}:{:02}:{:02}", h, m, s);
}

TimeLeft time_left_notice(std::uint64_t seconds_left) {
  TimeLeft out;
  if (seconds_left == 0) {
    out.label = "Time's up";
    out.notice = "Time's up. Resuming ends this recording.";
    out.spoken = "Time limit reached";
    return out;
  }
  if (seconds_left < 60) {
    out.label = fmt::format("{} sec left", seconds_left);
    out.spoken = seconds_left == 1 ? "1 second left" : fmt::format("{} seconds left", seconds_left);
  } else {
    const std::uint64_t minutes = (seconds_left + 59) / 60;
    out.label = fmt::format("{} min left", minutes);
    out.spoken = minutes == 1 ? "1 minute left" : fmt::format("{} minutes left", minutes);
  }
  out.notice = fmt::format("{}. Recording stops at 3 hours.", out.label);
  return out;
}

std::uint64_t count_long_gaps(const std::vector<GapRecord>& gaps) {
  return static_cast<std::uint64_t>(std::ranges::count_if(gaps, [](const GapRecord& g) {
    std::int64_t length = 0;
    if (__builtin_sub_overflow(g.end_ms, g.start_ms, &length) || length < 5'001) return false;
    const std::string_view reason = g.reason;
    return reason.ends_with("_lost") || reason == "audio_write_failed" || reason.starts_with("capture_queue_overflow");
  }));
}

std::vector<GapRecord> microphone_gap_records(const std::vector<MicGap>& gaps, std::int64_t stop_ms) {
  std::vector<GapRecord> records;
  records.reserve(gaps.size());
  for (const auto& gap : gaps) {
    records.push_back({"microphone_lost", gap.start_ms, std::max(gap.end_ms.value_or(stop_ms), gap.start_ms)});
  }
  return records;
}

}  // namespace zuvo::hub::meetings::recorder
