#include "hub/dictation/history/history_entries.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "base/time.h"
#include "base/utf.h"
#include "base/uuid.h"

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

bool is_space(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  auto wide = base::utf8_to_utf16_lossy(text);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::int64_t count_words(std::string_view text) {
  std::int64_t words = 0;
  bool in_word = false;
  for (char32_t c : decode(text)) {
    if (is_space(c)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      ++words;
    }
  }
  return words;
}

bool non_blank_text(const json& entry) {
  auto text = text_member(entry, "text");
  if (!text) return false;
  for (char32_t c : decode(*text)) {
    if (!is_space(c)) return true;
  }
  return false;
}

std::optional<std::string> owner_of(const json& entry) { return text_member(entry, "journalOwner"); }

bool owner_unless_other(const json& entry, const Owner& owner) {
  auto own = owner_of(entry);
  return !own || (owner && *own == *owner);
}

bool owner_strict(const json& entry, std::string_view owner) {
  auto own = owner_of(entry);
  return own && *own == owner;
}

std::string two(int v) {
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "%02d", v);
  return buf.data();
}

}  // namespace

std::optional<DeliveryStateCode> history_delivery_state(const json& entry) {
  const json* delivery = member(entry, "delivery");
  if (!delivery || !delivery->is_object()) return std::nullopt;
  auto state = text_member(*delivery, "state");
  if (!state) return std::nullopt;
  static constexpr std::array<std::string_view, 9> kNames = {
      "pending", "attempting", "deliveredVerified", "deliveredPosted", "savedForReview",
      "notInserted", "uncertain", "manualPasteRequired", "submitFailed"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (*state == kNames[i]) return static_cast<DeliveryStateCode>(i);
  }
  return DeliveryStateCode::other;
}

std::string_view delivery_state_name(DeliveryStateCode state) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "pending", "attempting", "deliveredVerified", "deliveredPosted", "savedForReview",
      "notInserted", "uncertain", "manualPasteRequired", "submitFailed", "other"};
  return kNames[static_cast<std::size_t>(state)];
}

bool delivery_in_flight(std::optional<DeliveryStateCode> state) {
  return state == DeliveryStateCode::pending || state == DeliveryStateCode::attempting;
}

bool delivery_finished(std::optional<DeliveryStateCode> state) {
  return !state || *state == DeliveryStateCode::deliveredVerified || *state == DeliveryStateCode::deliveredPosted ||
         *state == DeliveryStateCode::savedForReview;
}

std::optional<std::int64_t> history_entry_time_ms(const json& entry) {
  auto date = text_member(entry, "date");
  if (!date) return std::nullopt;
  auto ms = base::parse_rfc3339(*date);
  if (!ms) return std::nullopt;
  return *ms;
}

std::string history_json_id(const json& entry) {
  auto id = text_member(entry, "id");
  if (!id) return {};
  auto uuid = base::Uuid::parse(*id);
  return uuid ? uuid->to_string() : std::string{};
}

std::optional<std::string> history_id_upper(std::string_view id) {
  auto uuid = base::Uuid::parse(id);
  if (!uuid) return std::nullopt;
  std::string text = uuid->to_string();
  std::ranges::transform(text, text.begin(), [](char c) { return c >= 'a' && c <= 'f' ? char(c - 32) : c; });
  return text;
}

std::int64_t history_entry_words(const json& entry) {
  if (const json* words = member(entry, "words"); words && words->is_number_integer()) {
    if (words->is_number_unsigned()) {
      auto u = words->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
    } else {
      return words->get<std::int64_t>();
    }
  }
  auto text = text_member(entry, "text");
  return text ? count_words(*text) : 0;
}

void sort_history_entries(HistoryRows& rows) {
  auto key = [](const HistoryItem& item) {
    if (!item.object) return std::numeric_limits<std::int64_t>::min();
    return history_entry_time_ms(*item.object).value_or(std::numeric_limits<std::int64_t>::min());
  };
  std::ranges::stable_sort(rows, [&](const HistoryItem& a, const HistoryItem& b) { return key(a) > key(b); });
}

std::vector<UsageSample> owner_usage_samples(const HistoryRows& rows, const Owner& owner) {
  std::vector<UsageSample> out;
  for (const auto& item : rows) {
    if (!item.object) continue;
    const json& e = *item.object;
    auto at = history_entry_time_ms(e);
    if (!owner_unless_other(e, owner) || !non_blank_text(e) || !at) continue;
    double seconds = 0;
    if (const json* s = member(e, "seconds"); s && s->is_number()) seconds = s->get<double>();
    out.push_back({*at, history_entry_words(e), seconds});
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> owner_word_samples(const HistoryRows& rows, const Owner& owner) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& item : rows) {
    if (!item.object) continue;
    const json& e = *item.object;
    auto at = history_entry_time_ms(e);
    if (!owner_unless_other(e, owner) || text_member(e, "terminal") || !non_blank_text(e) || !at) continue;
    out.emplace_back(*at, history_entry_words(e));
  }
  return out;
}

std::vector<std::string> open_delivery_ids(const HistoryRows& rows) {
  std::vector<std::string> out;
  for (const auto& item : rows) {
    if (item.object && delivery_in_flight(history_delivery_state(*item.object))) out.push_back(history_json_id(*item.object));
  }
  return out;
}

std::vector<std::string> owner_entry_ids(const HistoryRows& rows, std::string_view owner) {
  std::vector<std::string> out;
  for (const auto& item : rows) {
    if (item.object && owner_strict(*item.object, owner)) out.push_back(history_json_id(*item.object));
  }
  return out;
}

std::vector<std::string> pending_library_saves(const HistoryRows& rows, const Owner& owner) {
  std::vector<std::string> out;
  for (const auto& item : rows) {
    if (!item.object) continue;
    const json& e = *item.object;
    const json* saved = member(e, "librarySaved");
    if (!text_member(e, "library") || (saved && saved->is_boolean() && saved->get<bool>())) continue;
    if (owner_of(e) != owner || !non_blank_text(e) || delivery_in_flight(history_delivery_state(e))) continue;
    out.push_back(history_json_id(e));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> delivered_entry_texts(const HistoryRows& rows, std::string_view owner,
                                                                        std::string_view environment) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& item : rows) {
    if (!item.object) continue;
    const json& e = *item.object;
    auto text = text_member(e, "text");
    if (!owner_strict(e, owner) || text_member(e, "journalEnvironment") != std::optional<std::string>(environment) ||
        !text || text->empty() || !delivery_finished(history_delivery_state(e))) {
      continue;
    }
    out.emplace_back(history_json_id(e), *text);
  }
  return out;
}

json* find_history_row(HistoryRows& rows, std::string_view id) {
  auto want = base::Uuid::parse(id);
  if (!want) return nullptr;
  for (auto& item : rows) {
    if (!item.object) continue;
    auto have = text_member(*item.object, "id");
    if (!have) continue;
    auto uuid = base::Uuid::parse(*have);
    if (uuid && *uuid == *want) return &*item.object;
  }
  return nullptr;
}

const json* find_history_row(const HistoryRows& rows, std::string_view id) {
  return find_history_row(const_cast<HistoryRows&>(rows), id);
}

bool add_history_entry(HistoryRows& rows, json entry) {
  auto id = text_member(entry, "id");
  if (!id || !base::Uuid::parse(*id) || find_history_row(rows, *id)) return false;
  rows.push_back(HistoryItem::of(std::move(entry)));
  sort_history_entries(rows);
  return true;
}

bool replace_history_entry(HistoryRows& rows, json entry) {
  auto id = text_member(entry, "id");
  if (!id || !base::Uuid::parse(*id)) return false;
  if (json* row = find_history_row(rows, *id)) {
    *row = std::move(entry);
    sort_history_entries(rows);
    return true;
  }
  return add_history_entry(rows, std::move(entry));
}

std::optional<json> remove_history_row(HistoryRows& rows, std::string_view id) {
  json* row = find_history_row(rows, id);
  if (!row) return std::nullopt;
  auto it = std::ranges::find_if(rows, [&](const HistoryItem& item) { return item.object && &*item.object == row; });
  json out = std::move(*it->object);
  rows.erase(it);
  return out;
}

bool row_in_account_scope(const json& row, const Owner& account) {
  auto own = owner_of(row);
  return !own || (account && *own == *account);
}

bool mark_delivery_attempting(HistoryRows& rows, std::string_view id, std::int64_t now_ms, std::int32_t offset_minutes) {
  json* row = find_history_row(rows, id);
  if (!row) return false;
  if (history_delivery_state(*row) == DeliveryStateCode::attempting) return false;
  json& delivery = (*row)["delivery"];
  if (!delivery.is_object()) delivery = json::object();
  delivery["state"] = "attempting";
  (*row)["updatedAt"] = history_date_text(now_ms, offset_minutes);
  return true;
}

std::vector<std::string> mark_cut_off_takes(HistoryRows& rows, std::int64_t now_ms, std::int32_t offset_minutes) {
  std::vector<std::string> changed;
  for (auto& item : rows) {
    if (!item.object) continue;
    json& row = *item.object;
    auto state = history_delivery_state(row);
    if (!delivery_in_flight(state)) continue;
    json& delivery = row["delivery"];
    delivery["state"] = "notInserted";
    delivery["reason"] = state == DeliveryStateCode::pending ? "interruptedBeforeAttempt" : "interruptedDuringAttempt";
    row["updatedAt"] = history_date_text(now_ms, offset_minutes);
    changed.push_back(history_json_id(row));
  }
  return changed;
}

bool mark_attention_dismissed(HistoryRows& rows, std::string_view id, std::int64_t now_ms) {
  json* row = find_history_row(rows, id);
  if (!row) return false;
  json& delivery = (*row)["delivery"];
  if (!delivery.is_object()) delivery = json::object();
  if (delivery.contains("attentionDismissed")) return false;
  delivery["attentionDismissed"] = base::format_rfc3339_ms(now_ms);
  return true;
}

std::vector<json> cut_rows_beyond_cap(HistoryRows& rows, const std::set<std::string>& kept, std::size_t cap) {
  std::vector<json> cut;
  std::size_t limit = cap;
  for (const auto& item : rows) {
    if (item.object && kept.contains(history_json_id(*item.object))) ++limit;
  }
  if (rows.size() <= limit) return cut;
  std::size_t over = rows.size() - limit;
  // The list is newest first: the oldest rows are at its end.
  for (std::size_t i = rows.size(); i-- > 0 && over > 0;) {
    auto& item = rows[i];
    if (item.object && kept.contains(history_json_id(*item.object))) continue;
    if (item.object) cut.push_back(std::move(*item.object));
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    --over;
  }
  std::ranges::reverse(cut);
  return cut;
}

std::vector<std::string> select_expired_rows(const HistoryRows& rows, std::uint32_t days, std::int64_t now_ms,
                                             const std::set<std::string>& kept) {
  std::vector<std::string> out;
  if (days == 0) return out;
  const std::int64_t cutoff = now_ms - static_cast<std::int64_t>(days) * 86'400'000;
  for (const auto& item : rows) {
    if (!item.object) continue;
    auto at = history_entry_time_ms(*item.object);
    auto id = history_json_id(*item.object);
    if (!at || *at >= cutoff || id.empty() || kept.contains(id)) continue;
    if (delivery_in_flight(history_delivery_state(*item.object))) continue;
    out.push_back(id);
  }
  return out;
}

std::optional<std::string> row_recording_file(const json& row) {
  const json* recording = member(row, "recording");
  if (!recording || !recording->is_object()) return std::nullopt;
  return text_member(*recording, "file");
}

void set_history_entry_text(json& row, std::string_view text) {
  row["text"] = std::string(text);
  row["words"] = count_words(text);
  row["chars"] = base::utf8_to_utf16_lossy(text).size();
}

std::string history_date_text(std::int64_t ms, std::int32_t offset_minutes) {
  offset_minutes = std::clamp(offset_minutes, -1080, 1080);
  const std::int64_t local = ms + static_cast<std::int64_t>(offset_minutes) * 60'000;
  std::string utc = base::format_rfc3339_ms(local);  // "...Z" at the local wall time
  utc.pop_back();
  const int abs = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return utc + (offset_minutes < 0 ? "-" : "+") + two(abs / 60) + ":" + two(abs % 60);
}

std::string id8(std::string_view id) {
  if (id.size() <= 8) return std::string(id);
  const auto next = static_cast<unsigned char>(id[8]);
  if ((next & 0xC0) == 0x80) return std::string(id);
  return std::string(id.substr(0, 8));
}

}  // namespace zuvo::hub::dictation::history
