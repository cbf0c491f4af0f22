#include "hub/meetings/recorder/activity_marks.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "base/time.h"

namespace zuvo::hub::meetings::recorder {
namespace {

std::array<std::atomic<std::uint64_t>, kActivityKinds> counters{};
std::atomic<std::int64_t> last_activity{0};

void touch() { last_activity.store(std::max<std::int64_t>(base::unix_ms_now(), 0)); }

}  // namespace

ActivityMark::ActivityMark(std::uint32_t kind) : kind_(kind) {
  if (kind_ < kActivityKinds) counters[kind_].fetch_add(1);
  touch();
}

ActivityMark::~ActivityMark() {
  if (!held_) return;
  if (kind_ < kActivityKinds) counters[kind_].fetch_sub(1);
  touch();
}

std::uint64_t activity_count(std::uint32_t kind) { return kind < kActivityKinds ? counters[kind].load() : 0; }

bool any_activity() {
  return std::ranges::any_of(counters, [](const auto& c) { return c.load() > 0; });
}

std::int64_t last_activity_unix_ms() { return last_activity.load(); }

}  // namespace zuvo::hub::meetings::recorder
