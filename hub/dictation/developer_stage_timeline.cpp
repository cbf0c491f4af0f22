#include "hub/dictation/developer_stage_timeline.h"

#include <deque>
#include <mutex>

namespace zuvo::hub::dictation {
namespace {

struct Timeline {
  std::mutex mu;
  std::deque<DeveloperStage> entries;
};

Timeline& timeline() {
  static auto* t = new Timeline;
  return *t;
}

}  // namespace

void record_developer_stage(std::int64_t unix_ms, std::string_view stage, std::string_view detail,
                            std::optional<std::uint64_t> duration_ms) {
  DeveloperStage entry{unix_ms, std::string(stage), std::string(detail), duration_ms};
  auto& t = timeline();
  std::lock_guard lock(t.mu);
  t.entries.push_back(std::move(entry));
  if (t.entries.size() > kDeveloperStagesKept) t.entries.pop_front();
}

std::vector<DeveloperStage> developer_stage_timeline() {
  auto& t = timeline();
  std::lock_guard lock(t.mu);
  return {t.entries.begin(), t.entries.end()};
}

}  // namespace zuvo::hub::dictation
