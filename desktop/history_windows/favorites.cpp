#include "desktop/history_windows/favorites.h"

#include <set>

#include "base/base64.h"
#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/sealed_rows.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

FavoritesStore unreadable() {
  FavoritesStore store;
  store.unreadable = true;
  return store;
}

std::optional<std::string> item_id_upper(const json& item) {
  const auto id = item.find("id");
  if (id == item.end() || !id->is_string()) return std::nullopt;
  return history_id_upper(id->get_ref<const std::string&>());
}

}  // namespace

FavoritesStore read_favorites_file(std::string_view text, const PayloadSealer& sealer) {
  if (text.find_first_not_of(" \t\n\r") == std::string_view::npos) return {};
  auto document = parse_json_text(text);
  if (!document) return unreadable();
  if (document->is_object() && document->contains("NativePayloadVersion")) {
    const json& envelope = *document;
    const auto owner = envelope.find("Owner");
    const auto kind = envelope.find("Kind");
    const auto cipher = envelope.find("Ciphertext");
    if (owner == envelope.end() || *owner != kSealOwner || kind == envelope.end() || *kind != "favorites" ||
        cipher == envelope.end() || !cipher->is_string() || !sealer.open) {
      return unreadable();
    }
    auto sealed = base::base64_decode_to_string(cipher->get_ref<const std::string&>());
    if (!sealed) return unreadable();
    auto plain = sealer.open(*sealed);
    if (!plain) return unreadable();
    document = parse_json_text(*plain);
    if (!document) return unreadable();
  }
  FavoritesStore store;
  const json* items = nullptr;
  if (document->is_array()) {
    items = &*document;
  } else if (document->is_object()) {
    const auto version = document->find("version");
    const auto list = document->find("items");
    if (version == document->end() || !version->is_number() || *version != 1 || list == document->end() ||
        !list->is_array()) {
      return unreadable();
    }
    items = &*list;
    const auto revisions = document->find("localEditRevisions");
    if (revisions != document->end()) {
      if (!revisions->is_object()) return unreadable();
      store.local_edit_revisions = *revisions;
    }
  } else {
    return unreadable();
  }
  for (const json& item : *items) {
    if (!item.is_object()) return unreadable();
    store.items.push_back(item);
  }
  return store;
}

base::Result<std::string> seal_favorites_payload(const FavoritesStore& store, const PayloadSealer& sealer) {
  if (store.unreadable) return base::fail("favorites_unreadable");
  json plain_value = {{"items", json(store.items)},
                      {"localEditRevisions", store.local_edit_revisions},
                      {"version", 1}};
  auto plain = compact_json_text(plain_value);
  if (!plain) return base::fail("encode_failed");
  if (!sealer.seal) return base::fail("seal_failed");
  auto sealed = sealer.seal(*plain);
  if (!sealed) return base::fail("seal_failed");
  json envelope = {{"Ciphertext", base::base64_encode(*sealed)},
                   {"Kind", "favorites"},
                   {"NativePayloadVersion", 1},
                   {"Owner", kSealOwner}};
  auto bytes = compact_json_text(envelope);
  if (!bytes) return base::fail("encode_failed");
  return *std::move(bytes);
}

bool remove_deleted_favorites(FavoritesStore& store, std::span<const std::string> ids) {
  if (store.unreadable) return false;
  std::set<std::string> doomed;
  for (const auto& id : ids)
    if (auto upper = history_id_upper(id)) doomed.insert(std::move(*upper));
  const auto before = store.items.size();
  std::erase_if(store.items, [&](const json& item) {
    auto id = item_id_upper(item);
    return id && doomed.contains(*id);
  });
  return store.items.size() != before;
}

std::optional<std::size_t> favorite_item_index(std::span<const json> items, std::string_view id) {
  auto wanted = history_id_upper(id);
  if (!wanted) return std::nullopt;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (item_id_upper(items[i]) == wanted) return i;
  return std::nullopt;
}

}  // namespace zuvo::desktop::history_windows
