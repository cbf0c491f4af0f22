#include "hub/dictation/take/frames/boost_memory.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace zuvo::hub::dictation::take {

namespace {

struct BoostMemory {
  std::mutex mu;  // guards entries
  std::vector<std::pair<std::string, float>> entries;  // oldest first
};

BoostMemory& memory() {
  static BoostMemory m;
  return m;
}

std::atomic<TakeId> quiet_take{0};
std::atomic<TakeId> silent_take{0};

}  // namespace

void remember_boost(std::string_view label, float gain_db) {
  auto& m = memory();
  std::lock_guard lock(m.mu);
  std::erase_if(m.entries, [&](const auto& e) { return e.first == label; });
  if (m.entries.size() >= kBoostMemoryEntries) m.entries.erase(m.entries.begin());
  m.entries.emplace_back(std::string(label), gain_db);
}

std::optional<float> remembered_boost(std::string_view label) {
  auto& m = memory();
  std::lock_guard lock(m.mu);
  auto it = std::ranges::find_if(m.entries, [&](const auto& e) { return e.first == label; });
  if (it == m.entries.end()) return std::nullopt;
  return it->second;
}

void forget_boosts() {
  auto& m = memory();
  std::lock_guard lock(m.mu);
  m.entries.clear();
}

TakeId last_quiet_take() { return quiet_take.load(); }
TakeId last_silent_take() { return silent_take.load(); }
void mark_quiet_take(TakeId take) { quiet_take.store(take); }
void mark_silent_take(TakeId take) { silent_take.store(take); }

}  // namespace zuvo::hub::dictation::take
