#include "hub/dictation/pill/take_outcome.h"

#include <map>
#include <mutex>
#include <vector>

namespace zuvo::hub::dictation {
namespace {

struct WaiterTable {
  std::mutex mu;
  std::multimap<std::uint64_t, std::promise<TakeOutcome>> waiters;
};

WaiterTable& table() {
  static WaiterTable t;
  return t;
}

}  // namespace

std::string_view take_outcome_name(TakeOutcome outcome) {
  switch (outcome) {
    case TakeOutcome::posted: return "posted";
    case TakeOutcome::cancelled: return "cancelled";
    case TakeOutcome::nothing_heard: return "nothing_heard";
    case TakeOutcome::failed: return "failed";
  }
  return "failed";
}

std::optional<TakeOutcome> take_outcome_for(const PillState& state) {
  if (std::holds_alternative<PillRest>(state.state)) return TakeOutcome::cancelled;
  if (std::holds_alternative<PillInserted>(state.state)) return TakeOutcome::posted;
  if (std::holds_alternative<Card>(state.state)) return TakeOutcome::failed;
  if (const auto* notice = std::get_if<PillNotice>(&state.state)) {
    if (notice->icon == "micOff") return TakeOutcome::nothing_heard;
    return notice->problem ? TakeOutcome::failed : TakeOutcome::posted;
  }
  return std::nullopt;
}

std::future<TakeOutcome> register_take_outcome_waiter(std::uint64_t take) {
  std::promise<TakeOutcome> promise;
  auto future = promise.get_future();
  std::lock_guard lock(table().mu);
  table().waiters.emplace(take, std::move(promise));
  return future;
}

bool take_has_outcome_waiter(std::uint64_t take) {
  std::lock_guard lock(table().mu);
  return table().waiters.contains(take);
}

void record_take_outcome(std::uint64_t take, const PillState& state) {
  const auto outcome = take_outcome_for(state);
  if (!outcome) return;
  std::vector<std::promise<TakeOutcome>> finished;
  {
    std::lock_guard lock(table().mu);
    auto [first, last] = table().waiters.equal_range(take);
    for (auto it = first; it != last; ++it) finished.push_back(std::move(it->second));
    table().waiters.erase(first, last);
  }
  // Completed outside the lock: a waiter's continuation may register again.
  for (auto& promise : finished) promise.set_value(*outcome);
}

}  // namespace zuvo::hub::dictation
