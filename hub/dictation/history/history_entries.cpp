#include "hub/dictation/history/history_entries.h"

#include <algorithm>

#include "base/time.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

const json* member(const json& entry, std::string_view key) {
  if (!entry.is_object()) return nullptr;
  auto it = entry.find(key);
  return it == entry.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const json& entry, std::string_view key) {
  const json* value = member(entry, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool non_blank_text(const json& entry) {
  auto text = text_member(entry, "text");
  return text && !hw::is_blank(*text);
}

bool owner_strict(const json& entry, std::string_view owner) {
  auto own = hw::history_json_journal_owner(entry);
  return own && *own == owner;
}

}  // namespace

bool delivery_finished(const HistoryEntry& entry) {
  auto state = hw::history_json_delivery_state(entry);
  return !state || *state == hw::DeliveryState::delivered_verified || *state == hw::DeliveryState::delivered_posted ||
         *state == hw::DeliveryState::saved_for_review;
}

std::vector<UsageSample> owner_usage_samples(const HistoryRows& rows, const Owner& owner) {
  std::vector<UsageSample> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    const json& e = row.entry;
    auto at = hw::history_json_date_ms(e);
    if (!hw::history_entry_owned_by(e, owner) || !non_blank_text(e) || !at) continue;
    double seconds = 0;
    if (const json* s = member(e, "seconds"); s && s->is_number()) seconds = s->get<double>();
    out.push_back({*at, hw::history_json_words(e), seconds});
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> owner_word_samples(const HistoryRows& rows, const Owner& owner) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    const json& e = row.entry;
    auto at = hw::history_json_date_ms(e);
    if (!hw::history_entry_owned_by(e, owner) || text_member(e, "terminal") || !non_blank_text(e) || !at) continue;
    out.emplace_back(*at, hw::history_json_words(e));
  }
  return out;
}

std::vector<std::string> open_delivery_ids(const HistoryRows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    if (row.readable && hw::history_delivery_in_flight(row.entry)) out.push_back(hw::history_json_id(row.entry));
  }
  return out;
}

std::vector<std::string> pending_library_saves(const HistoryRows& rows, const Owner& owner) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    const json& e = row.entry;
    const json* saved = member(e, "librarySaved");
    if (!text_member(e, "library") || (saved && saved->is_boolean() && saved->get<bool>())) continue;
    if (hw::history_json_journal_owner(e) != owner || !non_blank_text(e) || hw::history_delivery_in_flight(e)) continue;
    out.push_back(hw::history_json_id(e));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> delivered_entry_texts(const HistoryRows& rows, std::string_view owner,
                                                                        std::string_view environment) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    const json& e = row.entry;
    auto text = text_member(e, "text");
    if (!owner_strict(e, owner) || text_member(e, "journalEnvironment") != std::optional<std::string>(environment) ||
        !text || text->empty() || !delivery_finished(e)) {
      continue;
    }
    out.emplace_back(hw::history_json_id(e), *text);
  }
  return out;
}

bool mark_delivery_attempting(HistoryRows& rows, std::string_view id, std::int64_t now_ms, std::int32_t offset_minutes) {
  const json* seen = hw::find_named_record(rows, id);
  if (!seen || hw::history_json_delivery_state(*seen) == hw::DeliveryState::attempting) return false;
  json& row = *hw::entry_to_change(rows, id);
  json& delivery = row["delivery"];
  if (!delivery.is_object()) delivery = json::object();
  delivery["state"] = "attempting";
  row["updatedAt"] = hw::local_rfc3339_millis(now_ms, offset_minutes);
  return true;
}

std::vector<std::string> mark_cut_off_takes(HistoryRows& rows, std::int64_t now_ms, std::int32_t offset_minutes) {
  std::vector<std::string> changed;
  for (auto& item : rows) {
    if (!item.readable) continue;
    json& row = item.entry;
    auto state = hw::history_json_delivery_state(row);
    if (!hw::history_delivery_in_flight(row)) continue;
    item.sealed_copy.reset();
    json& delivery = row["delivery"];
    delivery["state"] = "notInserted";
    delivery["reason"] = state == hw::DeliveryState::pending ? "interruptedBeforeAttempt" : "interruptedDuringAttempt";
    row["updatedAt"] = hw::local_rfc3339_millis(now_ms, offset_minutes);
    changed.push_back(hw::history_json_id(row));
  }
  return changed;
}

bool mark_attention_dismissed(HistoryRows& rows, std::string_view id, std::int64_t now_ms) {
  const json* seen = hw::find_named_record(rows, id);
  if (!seen) return false;
  const json* delivery = member(*seen, "delivery");
  if (delivery && delivery->is_object() && delivery->contains("attentionDismissed")) return false;
  json& row = *hw::entry_to_change(rows, id);
  json& changed = row["delivery"];
  if (!changed.is_object()) changed = json::object();
  changed["attentionDismissed"] = base::format_rfc3339_ms(now_ms);
  return true;
}

std::vector<HistoryEntry> cut_rows_beyond_cap(HistoryRows& rows, const std::set<std::string>& kept, std::size_t cap) {
  std::vector<HistoryEntry> cut;
  std::size_t limit = cap;
  for (const auto& row : rows) {
    if (row.readable && kept.contains(hw::history_json_id(row.entry))) ++limit;
  }
  if (rows.size() <= limit) return cut;
  std::size_t over = rows.size() - limit;
  // The list is newest first: the oldest rows are at its end. A locked row is not ours to drop.
  for (std::size_t i = rows.size(); i-- > 0 && over > 0;) {
    auto& row = rows[i];
    if (!row.readable || kept.contains(hw::history_json_id(row.entry))) continue;
    cut.push_back(std::move(row.entry));
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    --over;
  }
  return cut;
}

std::vector<std::string> select_expired_rows(const HistoryRows& rows, std::uint32_t days, std::int64_t now_ms,
                                             const std::set<std::string>& kept) {
  std::vector<std::string> out;
  if (days == 0) return out;
  const std::int64_t cutoff = now_ms - static_cast<std::int64_t>(days) * 86'400'000;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    auto at = hw::history_json_date_ms(row.entry);
    auto id = hw::history_json_id(row.entry);
    if (!at || *at >= cutoff || id.empty() || kept.contains(id)) continue;
    if (hw::history_delivery_in_flight(row.entry)) continue;
    out.push_back(id);
  }
  return out;
}

std::optional<std::string> row_recording_file(const HistoryEntry& entry) {
  auto recording = hw::history_json_recording(entry);
  if (!recording || recording->file.empty()) return std::nullopt;
  return recording->file;
}

std::string id8(std::string_view id) {
  if (id.size() <= 8) return std::string(id);
  const auto next = static_cast<unsigned char>(id[8]);
  if ((next & 0xC0) == 0x80) return std::string(id);
  return std::string(id.substr(0, 8));
}

}  // namespace zuvo::hub::dictation::history
