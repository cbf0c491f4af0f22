#include "hub/dictation/history/history_steps.h"

#include <limits>

#include <fmt/format.h>

#include "base/time.h"
#include "hub/dictation/history/history_deletes.h"
#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/spool_files.h"
#include "hub/dictation/history/take_records.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

void run_library_step(HistoryOwner& owner) {
  owner.last_library_step = Clock::now();
  if (owner.context && owner.context->library_pass) owner.context->library_pass(owner);
}

std::optional<Clock::time_point> wake_at(const HistoryOwner& owner, Clock::time_point now) {
  auto at = now + kWaitCap;
  if (owner.event_deadline) at = std::min(at, std::max(now, *owner.event_deadline));
  if (owner.pending_deletion) at = std::min(at, std::max(now, owner.pending_deletion->deadline));
  return at;
}

}  // namespace

std::uint32_t effective_retention_days(const std::optional<json>& retention_days, std::optional<std::uint32_t> policy_maximum) {
  std::uint32_t days = 0;
  if (retention_days && retention_days->is_number_integer()) {
    if (retention_days->is_number_unsigned()) {
      days = static_cast<std::uint32_t>(std::min<std::uint64_t>(retention_days->get<std::uint64_t>(),
                                                                std::numeric_limits<std::uint32_t>::max()));
    } else if (auto v = retention_days->get<std::int64_t>(); v > 0) {
      days = static_cast<std::uint32_t>(std::min<std::int64_t>(v, std::numeric_limits<std::uint32_t>::max()));
    }
  }
  if (policy_maximum) {
    if (days < 1 || days > *policy_maximum) return *policy_maximum;
  }
  return days;
}

std::uint32_t effective_retention_days(const HistoryContext& context) {
  return effective_retention_days(context.retention_setting ? context.retention_setting() : std::nullopt,
                                  context.policy_maximum_retention_days ? context.policy_maximum_retention_days()
                                                                        : std::nullopt);
}

void apply_local_retention(HistoryOwner& owner) {
  if (!owner.on() || !owner.context) return;
  const auto days = effective_retention_days(*owner.context);
  if (days == 0) return;
  const auto ids = select_expired_rows(owner.rows, days, base::unix_ms_now(), owner.pending_keys());
  if (ids.empty()) return;
  std::vector<json> removed;
  for (const auto& id : ids) {
    if (auto row = hw::remove_history_entry(owner.rows, id)) removed.push_back(std::move(*row));
  }
  if (!save_history_rows(owner, "retention")) {
    for (auto& row : removed) hw::add_history_entry(owner.rows, std::move(row));
    return;
  }
  for (const auto& row : removed) {
    if (auto file = row_recording_file(row)) {
      std::error_code ignored;
      std::filesystem::remove(owner.folder / std::string(kRecordingsFolder) / *file, ignored);
    }
  }
  history_log(fmt::format("retention {} days: {} rows removed", days, removed.size()));
}

void run_launch_pass(HistoryOwner& owner) {
  if (!owner.on()) return;
  const auto now = base::unix_ms_now();
  const auto cut_off = mark_cut_off_takes(owner.rows, now, owner.offset_minutes());
  if (!cut_off.empty() && save_history_rows(owner, "restart")) {
    history_log(fmt::format("{} takes cut off by the last run's end kept as not typed", cut_off.size()));
  }

  std::set<std::string> known;
  for (const auto& item : owner.rows) {
    if (!item.readable) continue;
    if (auto upper = hw::history_id_upper(hw::history_json_id(item.entry))) known.insert(*upper);
  }
  auto leftovers = list_spool_leftovers(owner.folder, known);
  if (!leftovers) {
    history_log(fmt::format("spool not read ({})", leftovers.error().message));
  } else {
    if (!leftovers->empty()) {
      std::string texts;
      for (const auto& leftover : *leftovers) texts += (texts.empty() ? "" : ", ") + spool_leftover_text(leftover);
      history_log("spool at launch: " + texts);
    }
    for (const auto& leftover : *leftovers) {
      switch (leftover.verdict) {
        case LeftoverVerdict::settle:
          if (leftover.status == "live") break;  // a running take still writes it
          [[fallthrough]];
        case LeftoverVerdict::attach: remove_spooled_take(owner.folder, leftover.id); break;
        case LeftoverVerdict::recover: recover_spooled_take(owner, leftover.id, leftover.manifest, false); break;
        case LeftoverVerdict::keep: break;
      }
    }
  }

  apply_local_retention(owner);
  auto cut = trim_rows_to_cap(owner);
  if (!cut.empty()) {
    const bool saved = save_history_rows(owner, "cap");
    finish_row_cap(owner, std::move(cut), saved);
  }
  run_library_step(owner);
}

void run_history_steps(HistoryOwner& owner, HistoryReceiver& receiver) {
  for (;;) {
    const auto now = Clock::now();
    auto got = receiver.receive_until(wake_at(owner, now));
    if (std::holds_alternative<Closed>(got)) break;
    if (auto* request = std::get_if<HistoryRequest>(&got)) {
      try {
        apply_history_request(owner, std::move(*request));
      } catch (...) {
        history_log("a History step stopped after a panic; History goes on");
      }
    }
    const auto after = Clock::now();
    if (owner.pending_deletion && owner.pending_deletion->deadline <= after) {
      commit_pending_deletes(owner, "after undo window", owner.signed_in());
    }
    if (after - owner.last_library_step >= kLibraryStepEvery) run_library_step(owner);
    if (owner.event_deadline && *owner.event_deadline <= Clock::now()) {
      owner.event_deadline.reset();
      if (owner.context && owner.context->emit) owner.context->emit(kHistoryEvent, json(owner.view_revision));
    }
  }
}

}  // namespace zuvo::hub::dictation::history
