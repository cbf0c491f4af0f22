#include "desktop/history_windows/row_list.h"

#include <algorithm>
#include <limits>

#include "desktop/history_windows/history_ids.h"

namespace zuvo::desktop::history_windows {
namespace {

HistoryRow* row_with_id(HistoryRows& rows, std::string_view id) {
  auto upper = history_id_upper(id);
  if (!upper) return nullptr;
  for (auto& row : rows)
    if (row.id == *upper) return &row;
  return nullptr;
}

}  // namespace

const HistoryEntry* find_named_record(const HistoryRows& rows, std::string_view id) {
  return find_named_record(const_cast<HistoryRows&>(rows), id);
}

HistoryEntry* find_named_record(HistoryRows& rows, std::string_view id) {
  HistoryRow* row = row_with_id(rows, id);
  return row != nullptr && row->readable ? &row->entry : nullptr;
}

HistoryEntry* entry_to_change(HistoryRows& rows, std::string_view id) {
  HistoryRow* row = row_with_id(rows, id);
  if (row == nullptr || !row->readable) return nullptr;
  row->sealed_copy.reset();
  return &row->entry;
}

bool history_has_row(const HistoryRows& rows, std::string_view id) {
  return row_with_id(const_cast<HistoryRows&>(rows), id) != nullptr;
}

bool add_history_entry(HistoryRows& rows, HistoryEntry entry) {
  if (!history_entry_is_valid(entry)) return false;
  auto upper = history_id_upper(history_json_id(entry));
  if (!upper || history_has_row(rows, *upper)) return false;
  rows.push_back(HistoryRow{true, std::move(entry), *upper, std::nullopt});
  sort_history_newest_first(rows);
  return true;
}

bool put_history_entry(HistoryRows& rows, HistoryEntry entry) {
  HistoryRow* row = row_with_id(rows, history_json_id(entry));
  if (row != nullptr && row->readable && history_delivery_in_flight(row->entry)) {
    row->entry = std::move(entry);
    row->sealed_copy.reset();
    return true;
  }
  return add_history_entry(rows, std::move(entry));
}

std::optional<HistoryEntry> remove_history_entry(HistoryRows& rows, std::string_view id) {
  auto upper = history_id_upper(id);
  if (!upper) return std::nullopt;
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const HistoryRow& r) { return r.id == *upper; });
  if (it == rows.end() || !it->readable) return std::nullopt;
  HistoryEntry entry = std::move(it->entry);
  rows.erase(it);
  return entry;
}

std::vector<std::string> retention_candidate_ids(const HistoryRows& rows, std::uint32_t days, std::int64_t now_ms,
                                                 const IdSet& protected_ids) {
  if (days == 0) return {};
  const std::int64_t period = std::int64_t{days} * 86'400'000;
  const std::int64_t cutoff =
      now_ms < std::numeric_limits<std::int64_t>::min() + period ? std::numeric_limits<std::int64_t>::min()
                                                                 : now_ms - period;
  return select_retention_candidates(rows, cutoff, protected_ids);
}

std::vector<std::string> journal_owner_entry_ids(const HistoryRows& rows, std::string_view owner) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    if (history_json_journal_owner(row.entry) == owner) out.push_back(history_json_id(row.entry));
  }
  return out;
}

void apply_history_batch(HistoryRows& rows, const HistoryBatch& batch) {
  for (const auto& entry : batch.entries) add_history_entry(rows, entry);
  for (const auto& [id, text] : batch.text_updates) {
    HistoryRow* row = row_with_id(rows, id);
    if (row == nullptr || !row->readable) continue;
    set_history_text(row->entry, text, std::nullopt);
    row->sealed_copy.reset();
  }
}

std::vector<std::string> trim_history_ids(const HistoryRows& rows, const std::optional<IdSet>& favourite_ids,
                                          std::span<const IdSet> held_id_sets) {
  const auto keep_list = select_ids_in_sets(rows, favourite_ids.value_or(IdSet{}), held_id_sets);
  const IdSet keep(keep_list.begin(), keep_list.end());

  std::size_t allowance = 0;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    const auto& entry = row.entry;
    const auto library = entry.find("library");
    const auto text = entry.find("text");
    const bool local_text = (library == entry.end() || !library->is_string()) && text != entry.end() &&
                            text->is_string() && !is_blank(text->get_ref<const std::string&>());
    if (local_text || history_id_listed(held_id_sets, history_json_id(entry))) ++allowance;
  }
  const std::size_t limit = kHistoryEntryLimit + allowance;
  const auto flags = history_protection_flags(rows, keep);
  const auto flagged = static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
  if (limit < flagged) return {};

  std::size_t budget = limit - flagged;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (flags[i]) continue;
    if (budget > 0) {
      --budget;
    } else if (rows[i].readable) {
      out.push_back(history_json_id(rows[i].entry));
    }
  }
  return out;
}

SpoolReplayContext spool_replay_context(const HistoryRows& rows) {
  SpoolReplayContext context;
  for (const auto& row : rows) context.known_ids.insert(row.id);
  context.history_ids = context.known_ids;
  return context;
}

}  // namespace zuvo::desktop::history_windows
