#pragma once
// The developer stage timeline: stage lines of a developer-channel build kept
// in memory (the most recent 2000) for the developer pages. Thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::hub::dictation {

struct DeveloperStage {
  std::int64_t unix_ms = 0;
  std::string stage;
  std::string detail;
  std::optional<std::uint64_t> duration_ms;
  friend bool operator==(const DeveloperStage&, const DeveloperStage&) = default;
};

inline constexpr std::size_t kDeveloperStagesKept = 2000;

void record_developer_stage(std::int64_t unix_ms, std::string_view stage, std::string_view detail,
                            std::optional<std::uint64_t> duration_ms);
// The kept entries, oldest first.
std::vector<DeveloperStage> developer_stage_timeline();

}  // namespace zuvo::hub::dictation
