#include "desktop/history_windows/history_rules.h"

#include <algorithm>
#include <limits>

#include "desktop/history_windows/history_ids.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

bool needs_attention(const HistoryEntry& entry) {
  const auto state = history_json_delivery_state(entry);
  if (!state) return false;
  const auto code = static_cast<int>(*state);
  if (code <= 1) return true;
  if (code >= 5) return !history_json_attention_dismissed(entry);
  return false;
}

bool settled(const HistoryEntry& entry) {
  const auto state = history_json_delivery_state(entry);
  return !state || *state == DeliveryState::delivered_verified || *state == DeliveryState::delivered_posted ||
         *state == DeliveryState::saved_for_review;
}

std::vector<std::string> select_older(std::span<const HistoryRow> rows, std::int64_t cutoff_ms,
                                      const IdSet& protected_ids, bool settled_only) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    const auto date = history_json_date_ms(row.entry);
    if (!date || *date >= cutoff_ms) continue;
    if (settled_only && !settled(row.entry)) continue;
    std::string id = history_json_id(row.entry);
    if (protected_ids.contains(id)) continue;
    out.push_back(std::move(id));
  }
  return out;
}

}  // namespace

bool history_entry_is_protected(const HistoryEntry& entry) {
  const bool attention = needs_attention(entry);
  const auto text = entry.is_object() ? entry.find("text") : entry.end();
  if (entry.is_object() && text != entry.end() && text->is_string() && !text->get_ref<const std::string&>().empty()) {
    const bool text_counts = !history_json_library_saved(entry) && !is_blank(text->get_ref<const std::string&>());
    return attention || text_counts;
  }
  return attention || history_json_recording(entry).has_value();
}

std::vector<bool> history_protection_flags(std::span<const HistoryRow> rows, const IdSet& protected_ids) {
  std::vector<bool> flags;
  flags.reserve(rows.size());
  for (const auto& row : rows) {
    flags.push_back(!row.readable || history_entry_is_protected(row.entry) ||
                    protected_ids.contains(history_json_id(row.entry)));
  }
  return flags;
}

bool delivery_copy_decision(const std::optional<DeliveryDetails>& details) {
  if (!details) return true;
  if (details->state == DeliveryState::pending || details->state == DeliveryState::attempting) return false;
  if (!details->reason) return true;
  if (*details->reason == "targetPrivacyUnconfirmed") {
    return details->local_recovery_disposition == "explicit_ordinary_v1";
  }
  return *details->reason != "secureField";
}

bool history_copy_allowed(const HistoryEntry& entry) {
  return delivery_copy_decision(history_json_delivery_details(entry));
}

std::optional<std::pair<std::string, std::string>> history_cloud_request_for_retry(const HistoryEntry& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto text = entry.find("text");
  if (text != entry.end() && text->is_string() && !text->get_ref<const std::string&>().empty()) return std::nullopt;
  if (!history_json_recording(entry)) return std::nullopt;
  const json& recording = entry.at("recording");
  const auto local = recording.find("requiresLocal");
  if (local == recording.end() || !local->is_boolean() || local->get<bool>()) return std::nullopt;
  const auto request = entry.find("cloudRequest");
  if (request == entry.end() || !request->is_object()) return std::nullopt;
  const auto take = request->find("takeId");
  const auto route = request->find("route");
  if (take == request->end() || route == request->end() || !take->is_string() || !route->is_string()) {
    return std::nullopt;
  }
  const auto& take_id = take->get_ref<const std::string&>();
  const auto& route_text = route->get_ref<const std::string&>();
  if (take_id != history_json_id(entry) || take_id.empty()) return std::nullopt;
  if (route_text != "async" && route_text != "realtime") return std::nullopt;
  return std::pair{take_id, route_text};
}

bool history_entry_owned_by(const HistoryEntry& entry, const std::optional<std::string>& owner) {
  const auto stamped = history_json_journal_owner(entry);
  if (!stamped) return true;
  return owner && *owner == *stamped;
}

void sort_history_newest_first(HistoryRows& rows) {
  const auto key = [](const HistoryRow& row) {
    if (!row.readable) return std::numeric_limits<std::int64_t>::min();
    return history_json_date_ms(row.entry).value_or(std::numeric_limits<std::int64_t>::min());
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const HistoryRow& a, const HistoryRow& b) { return key(a) > key(b); });
}

std::vector<std::string> select_retention_candidates(std::span<const HistoryRow> rows, std::int64_t cutoff_ms,
                                                     const IdSet& protected_ids) {
  return select_older(rows, cutoff_ms, protected_ids, true);
}

std::vector<std::string> select_age_candidates(std::span<const HistoryRow> rows, std::int64_t cutoff_ms,
                                               const IdSet& protected_ids) {
  return select_older(rows, cutoff_ms, protected_ids, false);
}

bool history_id_listed(std::span<const IdSet> lists, std::string_view id) {
  auto lower = normalize_history_id(id);
  if (!lower) return false;
  for (const auto& list : lists) {
    for (const auto& listed : list)
      if (normalize_history_id(listed) == lower) return true;
  }
  return false;
}

std::vector<std::string> select_ids_in_sets(std::span<const HistoryRow> rows, const IdSet& ids,
                                            std::span<const IdSet> lists) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    std::string id = history_json_id(row.entry);
    if (ids.contains(id) || history_id_listed(lists, id)) out.push_back(std::move(id));
  }
  return out;
}

}  // namespace zuvo::desktop::history_windows
