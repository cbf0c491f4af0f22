#include "desktop/history_windows/favorite_toggle.h"

#include "base/time.h"
#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/page_text.h"
#include "desktop/history_windows/row_list.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

// A private or unsettled text is never kept outside its row.
bool can_favorite(const HistoryEntry& entry) {
  if (history_delivery_in_flight(entry)) return false;
  const auto details = history_json_delivery_details(entry);
  if (!details || !details->reason) return true;
  return *details->reason != "secureField" && *details->reason != "targetPrivacyUnconfirmed";
}

}  // namespace

json favorite_item_of(const HistoryEntry& entry, std::int64_t now_ms) {
  json item = json::object();
  const std::string* id = text_member(entry, "id");
  auto upper = id ? history_id_upper(*id) : std::nullopt;
  item["id"] = upper ? json(*upper) : json(nullptr);
  const std::string* text = text_member(entry, "text");
  item["text"] = text ? *text : std::string();
  const std::string* app = text_member(entry, "appName");
  item["appName"] = app && !trim_text(*app).empty() ? json(*app) : json(nullptr);
  item["bundleId"] = nullptr;
  const std::string* exe = text_member(entry, "exe");
  item["exe"] = exe && !path_base_name(*exe).empty() ? json(std::string(path_base_name(*exe))) : json(nullptr);
  item["date"] = base::format_rfc3339(now_ms);
  return item;
}

std::expected<bool, FavoriteRefusal> toggle_entry_favorite(const HistoryRows& rows, FavoritesStore& store,
                                                           std::string_view id, const std::optional<std::string>& owner,
                                                           std::int64_t now_ms) {
  if (store.unreadable) return std::unexpected(FavoriteRefusal::unreadable);
  if (auto at = favorite_item_index(store.items, id)) {
    store.items.erase(store.items.begin() + static_cast<std::ptrdiff_t>(*at));
    return false;
  }
  if (!history_id_upper(id)) return std::unexpected(FavoriteRefusal::not_found);
  const HistoryEntry* entry = find_named_record(rows, id);
  if (entry == nullptr || !entry->is_object()) return std::unexpected(FavoriteRefusal::not_found);
  if (const std::string* journal = text_member(*entry, "journalOwner"); journal && (!owner || *owner != *journal)) {
    return std::unexpected(FavoriteRefusal::not_found);
  }
  if (!can_favorite(*entry)) return std::unexpected(FavoriteRefusal::not_allowed);
  store.items.insert(store.items.begin(), favorite_item_of(*entry, now_ms));
  return true;
}

IdSet favorite_id_set(const FavoritesStore& store) {
  IdSet out;
  for (const auto& item : store.items) {
    const std::string* id = text_member(item, "id");
    if (!id) continue;
    if (auto lower = history_id_lower(*id)) out.insert(std::move(*lower));
  }
  return out;
}

}  // namespace zuvo::desktop::history_windows
