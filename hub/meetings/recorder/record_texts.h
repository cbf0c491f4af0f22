#pragma once
// Small rules the recorder shares with the meetings area: meeting identifiers and folders, the
// elapsed clock text, the time-left notice before the 3-hour limit, and the microphone gap
// records counted at a stop. Pure and thread-safe.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hub/meetings/record_parts/record_parts.h"
#include "hub/meetings/recorder/recorder_shared.h"

namespace zuvo::hub::meetings::recorder {

// A random version-4 UUID as 36 upper-case characters.
std::string new_meeting_id();
// root / "Meetings" / id.
std::filesystem::path meeting_dir(const std::filesystem::path& root, std::string_view meeting_id);
// The same identifier in canonical (upper-case) form for comparisons.
bool same_meeting_id(std::string_view a, std::string_view b);

// Seconds rounded to whole seconds (negative as 0): "M:SS" below an hour, "H:MM:SS" from it.
std::string elapsed_text(double seconds);

// The meeting pill's notice for the whole seconds left before the limit.
TimeLeft time_left_notice(std::uint64_t seconds_left);

struct GapRecord {
  std::string reason;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  friend bool operator==(const GapRecord&, const GapRecord&) = default;
};

// Gaps lasting more than 5,000 ms whose reason ends in "_lost", is "audio_write_failed" or
// begins with "capture_queue_overflow".
std::uint64_t count_long_gaps(const std::vector<GapRecord>& gaps);

// One "microphone_lost" record per gap; an open gap ends at `stop_ms`, no gap ends before it starts.
std::vector<GapRecord> microphone_gap_records(const std::vector<MicGap>& gaps, std::int64_t stop_ms);

}  // namespace zuvo::hub::meetings::recorder
